#include "bench/color_table.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <set>
#include <tuple>

#include "bench/fill_benchmarks.h"
#include "platform/graphics/tcolor.h"
#include "platform/raster/device_context.h"
#include "platform/raster/nearest_color.h"

namespace bench {
namespace {

using platform::COLORREF;
using platform::ColorTable;
using platform::RGB;
using platform::RGBQUAD;

ColorTable Built() {
  ColorTable table;
  // Whatever was there before must not show through: 0xCD is no level of the cube.
  std::memset(table.data(), 0xCD, sizeof(table));
  BuildColorTable(table);
  return table;
}

bool IsCubeLevel(int channel) { return channel % 51 == 0; }

TEST(BuildColorTable, EveryEntryIsAColourOfTheCube) {
  const ColorTable table = Built();
  for (int k = 0; k < 256; ++k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(IsCubeLevel(table[k].rgbRed)) << int{table[k].rgbRed};
    EXPECT_TRUE(IsCubeLevel(table[k].rgbGreen)) << int{table[k].rgbGreen};
    EXPECT_TRUE(IsCubeLevel(table[k].rgbBlue)) << int{table[k].rgbBlue};
    EXPECT_EQ(table[k].rgbReserved, 0);
  }
}

// With every channel on one of the six levels, 216 different entries are the whole cube.
TEST(BuildColorTable, TheFirst216EntriesHoldTheWholeCubeAndTheRestWhite) {
  const ColorTable table = Built();
  std::set<std::tuple<int, int, int>> cube;
  for (int k = 0; k < 216; ++k) cube.insert({table[k].rgbRed, table[k].rgbGreen, table[k].rgbBlue});
  EXPECT_EQ(cube.size(), 216u);
  for (int k = 216; k < 256; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(table[k], (RGBQUAD{255, 255, 255, 0}));
  }
}

// Red steps first, then green, then blue: from one entry of the cube to the next, the first
// channel below 255 (red, green, blue in that order) goes up one level and those before it
// go back to 0, like the digits of a counter.
TEST(BuildColorTable, RedStepsFirstThenGreenThenBlue) {
  const ColorTable table = Built();
  for (int k = 0; k + 1 < 216; ++k) {
    SCOPED_TRACE(k);
    const std::array<int, 3> now = {table[k].rgbRed, table[k].rgbGreen, table[k].rgbBlue};
    std::array<int, 3> next = now;
    for (int& channel : next) {
      if (channel < 255) {
        channel += 51;
        break;
      }
      channel = 0;
    }
    EXPECT_EQ(table[k + 1].rgbRed, next[0]);
    EXPECT_EQ(table[k + 1].rgbGreen, next[1]);
    EXPECT_EQ(table[k + 1].rgbBlue, next[2]);
  }
}

// The scan-line fill writes the named indices: its passes are pure red, a green and pure blue,
// as a 32-bit screen's memory takes them (blue, green, red, reserved), and a new bitmap is white.
TEST(BuildColorTable, TheScanLinePassesAreRedGreenBlueAndNewBitmapsWhite) {
  struct Case {
    const char* what;
    std::uint8_t index;
    std::uint8_t bytes[4];  // in memory: blue, green, red, reserved
  };
  constexpr Case kCases[] = {
      {"red pass", kScanLinePassIndices[0], {0, 0, 255, 0}},
      {"green pass", kScanLinePassIndices[1], {0, 204, 0, 0}},
      {"blue pass", kScanLinePassIndices[2], {255, 0, 0, 0}},
      {"a new bitmap", kWhiteIndex, {255, 255, 255, 0}},
  };
  const ColorTable table = Built();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::uint8_t bytes[4];
    std::memcpy(bytes, &table[c.index], sizeof bytes);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bytes[i], c.bytes[i]) << "byte " << i;
  }
}

// What the per-pixel fill's colours, and others, are stored as: the first of the entries
// nearest to the colour. Each channel goes to its nearest cube level (51 apart, red steps first),
// and white, held 41 times, is the cube's last corner.
TEST(BuildColorTable, AColourIsStoredAsTheFirstOfItsNearestEntries) {
  struct Case {
    const char* what;
    COLORREF color;
    int index;
  };
  constexpr Case kCases[] = {
      {"red pass", static_cast<COLORREF>(kCanvasPassColors[0]), 5},
      {"green pass: 128 is nearer 153 than 102", static_cast<COLORREF>(kCanvasPassColors[1]), 18},
      {"blue pass", static_cast<COLORREF>(kCanvasPassColors[2]), 180},
      {"white, held 41 times", static_cast<COLORREF>(platform::clWhite), 215},
      {"near white", RGB(250, 252, 249), 215},
      {"black", static_cast<COLORREF>(platform::clBlack), 0},
      {"just below a midpoint", RGB(25, 0, 0), 0},
      {"just above a midpoint", RGB(26, 0, 0), 1},
      {"one level of each", RGB(51, 102, 153), 1 + 6 * 2 + 36 * 3},
  };
  const ColorTable table = Built();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(platform::NearestTableIndex(table, c.color), c.index);
  }
}

// A pixel set on a bitmap with this table holds the nearest entry, and SetPixel reports that
// entry's colour.
TEST(BuildColorTable, SetPixelStoresAndReportsTheNearestEntry) {
  const ColorTable table = Built();
  auto dib = platform::Dib8::Create(4, 1, table, kWhiteIndex);
  ASSERT_NE(dib, nullptr);
  const platform::HDC dc = platform::CreateMemoryDC(dib.get());
  ASSERT_NE(dc, platform::HDC{});

  for (int x = 0; x < 3; ++x) {
    SCOPED_TRACE(x);
    const auto color = static_cast<COLORREF>(kCanvasPassColors[x]);
    const COLORREF reported = platform::SetPixel(dc, x, 0, color);
    const std::uint8_t stored = dib->Row(0)[x];
    EXPECT_EQ(stored, platform::NearestTableIndex(table, color));
    EXPECT_EQ(reported, RGB(table[stored].rgbRed, table[stored].rgbGreen, table[stored].rgbBlue));
  }
  EXPECT_EQ(dib->Row(0)[3], kWhiteIndex) << "a pixel not set changed";

  platform::DeleteDC(dc);
}

}  // namespace
}  // namespace bench
