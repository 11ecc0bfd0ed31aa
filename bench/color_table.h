// The colour table of the benchmark image: a 6 × 6 × 6 colour cube in entries 0 to 215 (red
// varies fastest, then green, then blue; levels 0, 51, ..., 255) and white in entries 216 to
// 255. Indices the fills use by number are named below.
#pragma once

#include <cstdint>

#include "platform/raster/color_ref.h"

namespace bench {

inline constexpr std::uint8_t kRedIndex = 5;      // 255, 0, 0
inline constexpr std::uint8_t kGreenIndex = 24;   // 0, 204, 0
inline constexpr std::uint8_t kBlueIndex = 180;   // 0, 0, 255
inline constexpr std::uint8_t kWhiteIndex = 255;  // what a freshly sized bitmap holds

// Fills every entry of the caller's table.
void BuildColorTable(platform::ColorTable& table) noexcept;

}  // namespace bench
