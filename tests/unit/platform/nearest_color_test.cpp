#include "platform/raster/nearest_color.h"

#include <gtest/gtest.h>

#include "platform/raster/halftone.h"

namespace platform {
namespace {

int SquaredDistance(const RGBQUAD& entry, COLORREF color) {
  const int dr = entry.rgbRed - GetRValue(color);
  const int dg = entry.rgbGreen - GetGValue(color);
  const int db = entry.rgbBlue - GetBValue(color);
  return dr * dr + dg * dg + db * db;
}

// A table with repeated and equidistant entries, so ties are common.
ColorTable CoarseTable() {
  ColorTable table{};
  for (int i = 0; i < 256; ++i) {
    const auto level = [](int step) { return static_cast<std::uint8_t>(step * 85); };
    table[i] = RGBQUAD{level(i % 4), level((i / 4) % 4), level((i / 16) % 4), 0};
  }
  return table;
}

// The chosen entry is no farther than any entry, and strictly nearer than every entry before it.
void ExpectNearestAndFirst(const ColorTable& table, COLORREF color) {
  const int chosen = NearestTableIndex(table, color);
  const int distance = SquaredDistance(table[chosen], color);
  for (int i = 0; i < 256; ++i) {
    const int other = SquaredDistance(table[i], color);
    if (i < chosen) {
      ASSERT_GT(other, distance) << "colour " << std::hex << color << ": entry " << std::dec << i
                                 << " is as near as the chosen " << chosen;
    } else {
      ASSERT_GE(other, distance) << "colour " << std::hex << color << ": entry " << std::dec << i
                                 << " is nearer than the chosen " << chosen;
    }
  }
}

TEST(NearestTableIndex, PicksTheNearestEntryAndTheFirstOfEquals) {
  const ColorTable tables[] = {HalftoneColorTable(), CoarseTable()};
  for (const ColorTable& table : tables) {
    for (int red = 0; red < 256; red += 15) {
      for (int green = 0; green < 256; green += 17) {
        for (int blue = 0; blue < 256; blue += 13) {
          ExpectNearestAndFirst(table, RGB(red, green, blue));
        }
      }
    }
  }
}

TEST(NearestTableIndex, BreaksTiesTowardsTheLowestIndex) {
  ColorTable table{};
  table.fill(RGBQUAD{255, 255, 255, 0});
  table[4] = RGBQUAD{0, 0, 2, 0};    // red 2
  table[10] = RGBQUAD{0, 0, 0, 0};   // black
  table[200] = RGBQUAD{0, 0, 0, 0};  // black again

  struct Case {
    COLORREF color;
    int index;
  };
  constexpr Case kCases[] = {
      {RGB(1, 0, 0), 4},        // as near to red 2 as to black: the lower index
      {RGB(0, 0, 0), 10},       // held twice: the first
      {RGB(0, 0, 1), 10},       // black at 1, red 2 at 5
      {RGB(255, 255, 255), 0},  // white everywhere else: the first white
      {RGB(200, 200, 200), 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.color);
    EXPECT_EQ(NearestTableIndex(table, c.color), c.index);
  }
}

TEST(NearestTableIndex, IgnoresTheTopByte) {
  const ColorTable table = HalftoneColorTable();
  for (const COLORREF color : {RGB(255, 0, 0), RGB(10, 200, 90), RGB(255, 255, 255)}) {
    SCOPED_TRACE(::testing::Message() << std::hex << color);
    EXPECT_EQ(NearestTableIndex(table, color | 0x02000000), NearestTableIndex(table, color));
    EXPECT_EQ(NearestTableIndex(table, color | 0xFF000000), NearestTableIndex(table, color));
  }
}

}  // namespace
}  // namespace platform
