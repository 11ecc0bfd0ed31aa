#include "bench/color_table.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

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
  // Whatever was there before must not show through.
  std::memset(table.data(), 0xCD, sizeof(table));
  BuildColorTable(table);
  return table;
}

TEST(BuildColorTable, EveryEntryMatchesTheCubeAndTheWhiteTail) {
  const ColorTable table = Built();
  for (int k = 0; k < 256; ++k) {
    SCOPED_TRACE(k);
    const RGBQUAD expected = k < 216 ? RGBQUAD{static_cast<std::uint8_t>(51 * (k / 36)),
                                               static_cast<std::uint8_t>(51 * ((k / 6) % 6)),
                                               static_cast<std::uint8_t>(51 * (k % 6)), 0}
                                     : RGBQUAD{255, 255, 255, 0};
    EXPECT_EQ(table[k].rgbRed, expected.rgbRed);
    EXPECT_EQ(table[k].rgbGreen, expected.rgbGreen);
    EXPECT_EQ(table[k].rgbBlue, expected.rgbBlue);
    EXPECT_EQ(table[k].rgbReserved, 0);
  }
}

TEST(BuildColorTable, NamedIndicesHoldTheirColours) {
  struct Case {
    int first;
    int last;
    int red;
    int green;
    int blue;
  };
  constexpr Case kCases[] = {
      {0, 0, 0, 0, 0},            // black, first cube entry
      {1, 1, 51, 0, 0},           // red moves first
      {5, 5, 255, 0, 0},          // red pass of the scan-line fill
      {6, 6, 0, 51, 0},           // red wrapped into green
      {24, 24, 0, 204, 0},        // green pass: 204, not 255
      {36, 36, 0, 0, 51},         // green wrapped into blue
      {180, 180, 0, 0, 255},      // blue pass
      {215, 215, 255, 255, 255},  // last cube entry
      {216, 255, 255, 255, 255},  // the white tail
  };
  const ColorTable table = Built();
  for (const Case& c : kCases) {
    for (int k = c.first; k <= c.last; ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(table[k],
                (RGBQUAD{static_cast<std::uint8_t>(c.blue), static_cast<std::uint8_t>(c.green),
                         static_cast<std::uint8_t>(c.red), 0}));
    }
  }
  EXPECT_EQ(table[kRedIndex], table[5]);
  EXPECT_EQ(table[kGreenIndex], table[24]);
  EXPECT_EQ(table[kBlueIndex], table[180]);
  EXPECT_EQ(table[kWhiteIndex], (RGBQUAD{255, 255, 255, 0}));
}

TEST(BuildColorTable, StoresEachEntryBlueGreenRedReservedInMemory) {
  const ColorTable table = Built();
  std::array<std::uint8_t, 256 * 4> bytes;
  std::memcpy(bytes.data(), table.data(), bytes.size());
  struct Case {
    int index;
    std::uint8_t bytes[4];
  };
  constexpr Case kCases[] = {
      {1, {0, 0, 51, 0}},  {5, {0, 0, 255, 0}},   {6, {0, 51, 0, 0}},        {24, {0, 204, 0, 0}},
      {36, {51, 0, 0, 0}}, {180, {255, 0, 0, 0}}, {255, {255, 255, 255, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.index);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bytes[c.index * 4 + i], c.bytes[i]) << "byte " << i;
  }
}

TEST(BuildColorTable, NearestEntriesAreTheFirstOfTheirColour) {
  struct Case {
    const char* what;
    COLORREF color;
    int index;
  };
  constexpr Case kCases[] = {
      {"clRed", static_cast<COLORREF>(platform::clRed), 5},
      {"clBlue", static_cast<COLORREF>(platform::clBlue), 180},
      // 128 is nearer to 153 than to 102.
      {"clGreen", static_cast<COLORREF>(platform::clGreen), 18},
      // White is held 41 times; the cube's own comes first.
      {"clWhite", static_cast<COLORREF>(platform::clWhite), 215},
      {"near white", RGB(250, 252, 249), 215},
      {"clBlack", static_cast<COLORREF>(platform::clBlack), 0},
      {"just below a midpoint", RGB(25, 0, 0), 0},
      {"just above a midpoint", RGB(26, 0, 0), 1},
  };
  const ColorTable table = Built();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(platform::NearestTableIndex(table, c.color), c.index);
  }
}

TEST(BuildColorTable, SetPixelOnTheTableStoresTheCubeColour) {
  const ColorTable table = Built();
  auto dib = platform::Dib8::Create(2, 1, table, kWhiteIndex);
  ASSERT_NE(dib, nullptr);
  const platform::HDC dc = platform::CreateMemoryDC(dib.get());
  ASSERT_NE(dc, platform::HDC{});

  EXPECT_EQ(platform::SetPixel(dc, 0, 0, RGB(255, 255, 255)), RGB(255, 255, 255));
  EXPECT_EQ(dib->Row(0)[0], 215);
  EXPECT_EQ(platform::SetPixel(dc, 1, 0, static_cast<COLORREF>(platform::clGreen)), RGB(0, 153, 0));
  EXPECT_EQ(dib->Row(0)[1], 18);

  platform::DeleteDC(dc);
}

}  // namespace
}  // namespace bench
