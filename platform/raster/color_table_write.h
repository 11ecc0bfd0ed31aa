// The last step of SetDIBColorTable, exported and in a file that the library's link-time
// optimisation leaves out (platform/CMakeLists.txt): the library calls it through its symbol
// table, so a test program that defines its own, which can make it fail
// (tests/support/color_table_write_fault.cpp), puts that one in its place for every caller, and
// the shipped program carries no switch for it.
#pragma once

#include <span>

#include "platform/api.h"
#include "platform/raster/dib.h"
#include "platform/system/types.h"

namespace platform::detail {

// Writes `colors` into the table of `surface` from entry `start` on; `start` must be inside the
// table and `colors` must fit below its end. Returns the number written, or 0 with the last
// error set.
RGB_PLATFORM_API UINT WriteColorTable(Dib8& surface, UINT start, std::span<const RGBQUAD> colors);

}  // namespace platform::detail
