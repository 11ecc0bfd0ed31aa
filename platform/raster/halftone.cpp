/*
 * Splits each index into bit fields and scales them to colour levels.
 */
#include "platform/raster/halftone.h"

namespace platform {
namespace {

// Rounds to nearest: step 2 of 8 gives 513 / 7 = 73.
constexpr std::uint8_t Level(int step, int steps) {
  return static_cast<std::uint8_t>((step * 255 + (steps - 1) / 2) / (steps - 1));
}

}  // namespace

ColorTable HalftoneColorTable() noexcept {
  ColorTable table{};
  for (int i = 0; i < 256; ++i) {
    table[i] = RGBQUAD{Level(i & 3, 4), Level((i >> 2) & 7, 8), Level(i >> 5, 8), 0};
  }
  return table;
}

}  // namespace platform
