// The default colour table of a new 8-bit bitmap.
#pragma once

#include "platform/api.h"
#include "platform/raster/color_ref.h"

namespace platform {

// A 3-3-2 halftone table: index bits rrrgggbb, red and green in eight even steps from 0 to
// 255, blue in four. Every primary and secondary colour, black (index 0), white (index 255)
// and an even spread between them are in it, so any image renders recognisably before an
// application sets its own table.
RGB_PLATFORM_API ColorTable HalftoneColorTable() noexcept;

}  // namespace platform
