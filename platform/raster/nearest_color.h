// The rule that picks the table entry an arbitrary colour is stored as on an 8-bit bitmap.
#pragma once

#include <cstdint>

#include "platform/api.h"
#include "platform/raster/color_ref.h"

namespace platform {

// The index of the entry with the least squared RGB distance to `color` (its top byte is
// ignored); on a tie the lowest index wins, so a colour held by several entries maps to the
// first of them. Exact: it compares all 256 entries.
RGB_PLATFORM_API std::uint8_t NearestTableIndex(const ColorTable& table, COLORREF color) noexcept;

}  // namespace platform
