// The last step of SetDIBColorTable, in an object of its own: test builds link a replacement
// that can make it fail (tests/support/color_table_write_fault.cpp), so the shipped program
// carries no switch for it.
#pragma once

#include <span>

#include "platform/raster/dib.h"
#include "platform/system/types.h"

namespace platform::detail {

// Writes `colors` into the table of `surface` from entry `start` on; `start` must be inside the
// table and `colors` must fit below its end. Returns the number written, or 0 with the last
// error set.
UINT WriteColorTable(Dib8& surface, UINT start, std::span<const RGBQUAD> colors);

}  // namespace platform::detail
