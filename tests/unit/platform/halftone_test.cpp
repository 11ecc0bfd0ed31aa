/*
 * Checks the 256-entry palette from HalftoneColorTable: fixed black and white entries, the pure
 * colours, uniqueness, and the levels of each channel. Every test fetches its own table, so no
 * state is shared. Together the last two tests pin a full 8 x 8 x 4 grid, since 256 distinct
 * colours made from 8 reds, 8 greens and 4 blues leave no combination out.
 */
#include "platform/raster/halftone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

namespace platform {
namespace {

TEST(HalftoneColorTable, HoldsBlackWhiteAndThePrimariesAndSecondaries) {
  const ColorTable table = HalftoneColorTable();
  EXPECT_EQ(table[0], (RGBQUAD{0, 0, 0, 0}));
  EXPECT_EQ(table[255], (RGBQUAD{255, 255, 255, 0}));

  struct Case {
    const char* name;
    RGBQUAD entry;  // blue, green, red, reserved
  };
  constexpr Case kCases[] = {
      {"red", {0, 0, 255, 0}},      {"green", {0, 255, 0, 0}},  {"blue", {255, 0, 0, 0}},
      {"yellow", {0, 255, 255, 0}}, {"cyan", {255, 255, 0, 0}}, {"magenta", {255, 0, 255, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(std::find(table.begin(), table.end(), c.entry), table.end());
  }
}

TEST(HalftoneColorTable, Has256DistinctEntriesWithReservedZero) {
  const ColorTable table = HalftoneColorTable();
  std::set<std::tuple<int, int, int>> colors;
  for (const RGBQUAD& entry : table) {
    EXPECT_EQ(entry.rgbReserved, 0);
    // A repeated colour collapses into one element of the set and leaves its size below 256.
    colors.emplace(entry.rgbRed, entry.rgbGreen, entry.rgbBlue);
  }
  EXPECT_EQ(colors.size(), 256u);
}

TEST(HalftoneColorTable, SpreadsRedAndGreenOverEightLevelsAndBlueOverFour) {
  const ColorTable table = HalftoneColorTable();
  std::set<int> reds;
  std::set<int> greens;
  std::set<int> blues;
  for (const RGBQUAD& entry : table) {
    reds.insert(entry.rgbRed);
    greens.insert(entry.rgbGreen);
    blues.insert(entry.rgbBlue);
  }
  struct Case {
    const char* channel;
    const std::set<int>* levels;
    std::size_t count;
  };
  const Case kCases[] = {{"red", &reds, 8}, {"green", &greens, 8}, {"blue", &blues, 4}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.channel);
    EXPECT_EQ(c.levels->size(), c.count);
    // The set is sorted, so its two ends are the channel's darkest and brightest levels.
    EXPECT_EQ(*c.levels->begin(), 0);
    EXPECT_EQ(*c.levels->rbegin(), 255);
  }
}

}  // namespace
}  // namespace platform
