#include "bench/color_table.h"

#include <cmath>

namespace bench {
namespace {

constexpr int kCubeEntries = 216;
constexpr double kLevelStep = 51.0;

std::uint8_t ToByte(double level) { return static_cast<std::uint8_t>(std::lround(level)); }

}  // namespace

void BuildColorTable(platform::ColorTable& table) noexcept {
  // Running levels, advanced like an odometer: red wraps into green, green into blue. Blue is
  // never tested, since it only passes 255 after the last cube entry has been written.
  double red = 0;
  double green = 0;
  double blue = 0;
  for (int i = 0; i < kCubeEntries; ++i) {
    table[i] = platform::RGBQUAD{ToByte(blue), ToByte(green), ToByte(red), 0};
    red += kLevelStep;
    if (red > 255) {
      red = 0;
      green += kLevelStep;
    }
    if (green > 255) {
      green = 0;
      blue += kLevelStep;
    }
  }
  for (std::size_t i = kCubeEntries; i < table.size(); ++i) {
    table[i] = platform::RGBQUAD{255, 255, 255, 0};
  }
}

}  // namespace bench
