/*
 * Drives the raster calls that take handles and checks each result twice where it can: through the
 * returned value or last error, and in the bitmap or table behind the handle. Surface pairs a
 * bitmap with a context, so a test writes through `dc` and reads the effect in `dib`. The table
 * tests cover clamping and refusals, the pixel tests clipping and nearest-colour lookup, and the
 * palette tests creation, reading and deletion. Last error is shared state that a later success
 * need not reset, so tests set it to a known value before a call whose error they check.
 */
#include "platform/raster/device_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <vector>

#include "platform/raster/halftone.h"
#include "platform/raster/nearest_color.h"
#include "platform/system/last_error.h"

namespace platform {
namespace {

// A bitmap with a device context on it; the context is deleted first.
struct Surface {
  // Declared before `dc` because members are initialised in declaration order: the context is made
  // from dib.get(), which must be set by then.
  std::unique_ptr<Dib8> dib;
  HDC dc{};

  // If the bitmap cannot be created, CreateMemoryDC gets null and returns HDC{}, so a test needs
  // to assert only on `dc`.
  Surface(int width, int height, std::uint8_t fill, const ColorTable& table = HalftoneColorTable())
      : dib(Dib8::Create(width, height, table, fill)), dc(CreateMemoryDC(dib.get())) {}
  ~Surface() {
    // A test that deletes the context itself must set `dc` to HDC{} afterwards, or the handle
    // would be deleted a second time here.
    if (dc != HDC{}) DeleteDC(dc);
  }
};

// Entry i is the grey of level i, so no two entries are equal and a colour written to the wrong
// place shows.
ColorTable GreyRamp() {
  ColorTable table{};
  for (int i = 0; i < 256; ++i) {
    const auto level = static_cast<std::uint8_t>(i);
    table[i] = RGBQUAD{level, level, level, 0};
  }
  return table;
}

TEST(SetDIBColorTable, WritesTheEntriesAndReturnsTheirCount) {
  Surface surface(2, 2, 0);
  ASSERT_NE(surface.dc, HDC{});
  const ColorTable grey = GreyRamp();

  EXPECT_EQ(SetDIBColorTable(surface.dc, 0, 256, grey.data()), 256u);

  // Reads the table from the bitmap first, so that the check does not rest on GetDIBColorTable,
  // which is then tested against the same colours.
  EXPECT_EQ(surface.dib->Table(), grey);
  ColorTable read{};
  EXPECT_EQ(GetDIBColorTable(surface.dc, 0, 256, read.data()), 256u);
  EXPECT_EQ(read, grey);
}

TEST(SetDIBColorTable, ClampsTheCountAtTheTableEnd) {
  struct Case {
    UINT start;
    UINT count;
    UINT written;
  };
  // From start 250 there are 256 - 250 = 6 entries left, so a count of 10 writes 6. With start 10
  // and count UINT_MAX, a 32-bit start + count wraps to 9; the clamp has to survive that and still
  // give 246.
  constexpr Case kCases[] = {
      {250, 10, 6}, {255, 1, 1}, {255, 256, 1}, {0, 300, 256}, {10, UINT_MAX, 246}, {7, 3, 3},
  };
  const ColorTable halftone = HalftoneColorTable();
  const ColorTable grey = GreyRamp();
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "start " << c.start << ", count " << c.count);
    Surface surface(1, 1, 0);
    // Enough colours for any count the call may read.
    std::vector<RGBQUAD> colors(grey.begin(), grey.end());

    EXPECT_EQ(SetDIBColorTable(surface.dc, c.start, c.count, colors.data()), c.written);

    for (UINT i = 0; i < 256; ++i) {
      // Colours are taken from the front of the array, not from position `start`: for start 250,
      // entries 250 to 255 receive grey[0] to grey[5], and the rest keep their halftone colours.
      const bool written = i >= c.start && i < c.start + c.written;
      ASSERT_EQ(surface.dib->Table()[i], written ? grey[i - c.start] : halftone[i]) << i;
    }
  }
}

TEST(SetDIBColorTable, FailsWithTheReasonAndLeavesTheTableAlone) {
  const ColorTable grey = GreyRamp();

  // An unknown handle, and one deleted before use.
  Surface unknown(1, 1, 0);
  Surface deleted(1, 1, 0);
  const HDC stale = deleted.dc;
  ASSERT_EQ(DeleteDC(stale), 1);
  deleted.dc = HDC{};

  struct Case {
    const char* what;
    Surface* surface;
    HDC dc;
    UINT start;
    const RGBQUAD* colors;
    DWORD error;
  };
  // The parameter cases use a live handle, so the handle cannot be what makes them fail.
  Surface good(1, 1, 0);
  const Case kCases[] = {
      {"no handle", &unknown, HDC{}, 0, grey.data(), ERROR_INVALID_HANDLE},
      {"made-up handle", &unknown, HDC{0x7FFFFFFF}, 0, grey.data(), ERROR_INVALID_HANDLE},
      {"deleted handle", &deleted, stale, 0, grey.data(), ERROR_INVALID_HANDLE},
      {"null colours", &good, good.dc, 0, nullptr, ERROR_INVALID_PARAMETER},
      {"start at 256", &good, good.dc, 256, grey.data(), ERROR_INVALID_PARAMETER},
      {"start far past", &good, good.dc, UINT_MAX, grey.data(), ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(SetDIBColorTable(c.dc, c.start, 256, c.colors), 0u);
    EXPECT_EQ(GetLastError(), c.error);
    // Surfaces the handle does not refer to are checked as well: a made-up handle must not end up
    // writing to some other context's bitmap.
    EXPECT_EQ(c.surface->dib->Table(), HalftoneColorTable());
  }
}

TEST(SetDIBColorTable, RefusesAHandleWhoseSlotWasReused) {
  Surface first(1, 1, 0);
  const HDC stale = first.dc;
  ASSERT_EQ(DeleteDC(stale), 1);
  first.dc = HDC{};
  // Several new contexts, so one of them takes the freed slot.
  std::vector<std::unique_ptr<Surface>> later;
  // Held by pointer because a Surface cannot be copied or moved: its unique_ptr rules out copying,
  // and its declared destructor suppresses the implicit move.
  for (int i = 0; i < 4; ++i) later.push_back(std::make_unique<Surface>(1, 1, 0));

  const ColorTable grey = GreyRamp();
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(SetDIBColorTable(stale, 0, 256, grey.data()), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // Whichever context took the slot must have a handle that differs from the stale one, and its
  // table must not have received the grey ramp.
  for (const auto& surface : later) {
    EXPECT_NE(surface->dc, stale);
    EXPECT_EQ(surface->dib->Table(), HalftoneColorTable());
  }
  EXPECT_EQ(DeleteDC(stale), 0) << "a context can be deleted only once";
}

TEST(SetPixel, ClipsToTheBitmapAndWritesNothingOutside) {
  // Width 5 leaves three padding bytes per row, which x = 5..7 would reach unclipped.
  struct Case {
    int x;
    int y;
  };
  // With a stride of 8, (-4, 1) would land on byte 8 - 4 = 4, the last pixel of row 0, so checking
  // only the buffer's bounds would let it through. (0, 3) is byte 24, the first past the buffer.
  // The INT_MIN and INT_MAX cases catch arithmetic done before the range check.
  constexpr Case kCases[] = {{-1, 0},      {5, 0},       {6, 1}, {7, 2},       {0, -1},
                             {0, 3},       {-1, -1},     {5, 3}, {INT_MIN, 0}, {0, INT_MIN},
                             {INT_MAX, 0}, {0, INT_MAX}, {-4, 1}};
  Surface surface(5, 3, 0x11);
  ASSERT_NE(surface.dc, HDC{});
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "(" << c.x << ", " << c.y << ")");
    SetLastError(ERROR_INSUFFICIENT_BUFFER);  // clipping leaves it as it was
    EXPECT_EQ(SetPixel(surface.dc, c.x, c.y, RGB(255, 255, 255)), CLR_INVALID);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(GetPixel(surface.dc, c.x, c.y), CLR_INVALID);
  }
  // Bits() covers all 24 bytes, so this also sees writes into the padding.
  EXPECT_TRUE(std::all_of(surface.dib->Bits().begin(), surface.dib->Bits().end(),
                          [](std::uint8_t b) { return b == 0x11; }));
}

TEST(SetPixel, FailsOnABadHandle) {
  // A clipped pixel returns CLR_INVALID too; only the last error tells a bad handle from a point
  // outside the bitmap.
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(SetPixel(HDC{}, 0, 0, RGB(1, 2, 3)), CLR_INVALID);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(SetPixel, StoresTheNearestIndexAndReturnsItsColour) {
  const ColorTable tables[] = {HalftoneColorTable(), GreyRamp()};
  for (const ColorTable& table : tables) {
    Surface surface(3, 2, 0, table);
    // The steps divide 255, so each channel reaches both 0 and 255: 16 reds, 18 greens and 6 blues
    // give 1728 colours for each table.
    for (int red = 0; red < 256; red += 17) {
      for (int green = 0; green < 256; green += 15) {
        for (int blue = 0; blue < 256; blue += 51) {
          const COLORREF color = RGB(red, green, blue);
          const int x = (red + green) % 3;
          const int y = blue % 2;
          const std::uint8_t index = NearestTableIndex(table, color);

          const COLORREF stored = SetPixel(surface.dc, x, y, color);

          // The value returned is the table's colour at the chosen index, not the colour asked
          // for, and reading the pixel back must agree with it.
          ASSERT_EQ(surface.dib->Row(y)[x], index) << std::hex << color;
          ASSERT_EQ(stored, ToColorRef(table[index])) << std::hex << color;
          ASSERT_EQ(GetPixel(surface.dc, x, y), stored) << std::hex << color;
        }
      }
    }
    // Only the pixels were touched; padding stays as created.
    for (int y = 0; y < 2; ++y) EXPECT_EQ(surface.dib->Row(y)[3], 0);
  }
}

TEST(SetPixel, FollowsANewTableForColoursItHasSeenBefore) {
  Surface surface(1, 1, 0);
  const COLORREF orange = RGB(250, 130, 10);
  const std::uint8_t before = NearestTableIndex(HalftoneColorTable(), orange);
  ASSERT_EQ(surface.dib->Row(0)[0], 0);
  // Looks orange up once under the old table, so that any remembered answer exists before the
  // table changes.
  SetPixel(surface.dc, 0, 0, orange);
  ASSERT_EQ(surface.dib->Row(0)[0], before);

  // Only entry 17 is orange now; the earlier answer must not be reused.
  ColorTable table = GreyRamp();
  // RGBQUAD lists blue first, so {10, 130, 250} is RGB(250, 130, 10). Greys have three equal
  // channels, which leaves this entry as the only exact match.
  table[17] = RGBQUAD{10, 130, 250, 0};
  ASSERT_EQ(SetDIBColorTable(surface.dc, 0, 256, table.data()), 256u);

  EXPECT_EQ(SetPixel(surface.dc, 0, 0, orange), orange);
  EXPECT_EQ(surface.dib->Row(0)[0], 17);
}

TEST(SetPixel, IgnoresTheTopByteOfTheColour) {
  Surface surface(2, 1, 0);
  const COLORREF stored = SetPixel(surface.dc, 0, 0, RGB(0, 0, 255));
  // The same blue with a top byte of 2 must choose the same index and report the same colour.
  EXPECT_EQ(SetPixel(surface.dc, 1, 0, RGB(0, 0, 255) | 0x02000000), stored);
  EXPECT_EQ(surface.dib->Row(0)[1], surface.dib->Row(0)[0]);
}

TEST(CreateMemoryDC, RefusesANullSurface) {
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(CreateMemoryDC(nullptr), HDC{});
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(CreateHalftonePalette, HoldsTheHalftoneTable) {
  Surface surface(1, 1, 0);
  // No context at all is accepted here, and gives the same palette as a live one.
  for (const HDC dc : {HDC{}, surface.dc}) {
    const HPALETTE palette = CreateHalftonePalette(dc);
    ASSERT_NE(palette, HPALETTE{});

    std::array<PALETTEENTRY, 256> entries{};
    EXPECT_EQ(GetPaletteEntries(palette, 0, 256, entries.data()), 256u);
    const ColorTable halftone = HalftoneColorTable();
    for (int i = 0; i < 256; ++i) {
      SCOPED_TRACE(i);
      // Compared channel by channel because the two structs store them in opposite order:
      // PALETTEENTRY starts with red, RGBQUAD with blue.
      EXPECT_EQ(entries[i].peRed, halftone[i].rgbRed);
      EXPECT_EQ(entries[i].peGreen, halftone[i].rgbGreen);
      EXPECT_EQ(entries[i].peBlue, halftone[i].rgbBlue);
      EXPECT_EQ(entries[i].peFlags, 0);
    }
    EXPECT_EQ(DeleteObject(palette), 1);
  }
}

TEST(CreateHalftonePalette, FailsForABadDeviceContext) {
  Surface surface(1, 1, 0);
  const HDC stale = surface.dc;
  DeleteDC(stale);
  surface.dc = HDC{};
  SetLastError(ERROR_SUCCESS);
  // A deleted handle is not treated like HDC{}: it fails instead of giving the default palette.
  EXPECT_EQ(CreateHalftonePalette(stale), HPALETTE{});
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(GetPaletteEntries, ClampsAtTheEndAndRejectsBadArguments) {
  const HPALETTE palette = CreateHalftonePalette(HDC{});
  ASSERT_NE(palette, HPALETTE{});
  std::array<PALETTEENTRY, 256> entries{};

  // Entries 250 to 255 are copied to the front of the buffer, so entries[5] is palette entry 255,
  // which is white.
  EXPECT_EQ(GetPaletteEntries(palette, 250, 100, entries.data()), 6u);
  EXPECT_EQ(entries[5].peRed, 255);
  EXPECT_EQ(entries[5].peGreen, 255);
  EXPECT_EQ(entries[5].peBlue, 255);

  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(GetPaletteEntries(palette, 256, 1, entries.data()), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(GetPaletteEntries(palette, 0, 1, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  ASSERT_EQ(DeleteObject(palette), 1);
}

TEST(DeleteObject, MakesThePaletteHandleStale) {
  const HPALETTE palette = CreateHalftonePalette(HDC{});
  ASSERT_EQ(DeleteObject(palette), 1);
  // A new palette may take the freed slot; the old handle must still be refused.
  const HPALETTE next = CreateHalftonePalette(HDC{});
  // Handles must differ even if the slot is the same, otherwise the old handle would reach the new
  // palette.
  ASSERT_NE(next, palette);

  std::array<PALETTEENTRY, 1> entries{};
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(GetPaletteEntries(palette, 0, 1, entries.data()), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(DeleteObject(palette), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(DeleteObject(HPALETTE{}), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  EXPECT_EQ(DeleteObject(next), 1);
}

}  // namespace
}  // namespace platform
