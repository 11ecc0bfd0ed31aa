/*
 * Checks bitmaps, canvases and pictures down to the bytes of their 8-bit surface. Size setters and
 * canvas drawing change that surface, and a picture holding the bitmap passes the change on to its
 * observer. New pixels hold index 255 and a new bitmap has the halftone table. Resizing replaces
 * the pixels, which makes an earlier canvas handle stale. Once told, an observer hears nothing
 * more until ChangesSeen clears the mark.
 */
#include "platform/graphics/bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/raster/halftone.h"
#include "platform/raster/nearest_color.h"
#include "platform/system/exception.h"
#include "platform/system/last_error.h"

namespace platform {
namespace {

// Counts what a picture tells it. One that catches up at once is told of every change report;
// one that does not is told once, until someone else clears the mark.
class CountingObserver final : public PictureObserver {
 public:
  explicit CountingObserver(bool catch_up = true) : catch_up_(catch_up) {}
  void PictureChanged(TPicture& picture) noexcept override {
    ++reports;
    if (catch_up_) picture.ChangesSeen();
  }
  int reports = 0;

 private:
  bool catch_up_;
};

// Covers the padding at the end of each row as well as the pixels. An empty surface also gives
// true, so check the size first.
bool AllBytesAre(const Dib8& dib, std::uint8_t value) {
  return std::all_of(dib.Bits().begin(), dib.Bits().end(),
                     [value](std::uint8_t b) { return b == value; });
}

// Gives every pixel its own value (row * 16 + column), so moved pixels are told apart.
void FillPattern(TBitmap& bitmap) {
  // Values are distinct up to 16 x 16, and in the sizes used here they stay below the fill value
  // 255: the last pixel of a 7 x 5 bitmap gets 4 * 16 + 6 = 70. Padding is not written.
  for (int y = 0; y < bitmap.Height(); ++y) {
    std::uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) row[x] = static_cast<std::uint8_t>(y * 16 + x);
  }
}

TEST(TBitmap, StartsEmptyInDeviceFormatWithTheHalftoneTable) {
  TBitmap bitmap;
  EXPECT_EQ(bitmap.Width(), 0);
  EXPECT_EQ(bitmap.Height(), 0);
  EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pfDevice);
  EXPECT_EQ(bitmap.Surface().Table(), HalftoneColorTable());
}

TEST(TBitmap, SizingFillsEveryByteWithIndex255) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(TPixelFormat::pf8bit);
  bitmap.SetWidth(5);
  bitmap.SetHeight(3);
  ASSERT_EQ(bitmap.Width(), 5);
  ASSERT_EQ(bitmap.Height(), 3);
  // Rows are padded to a multiple of four bytes, so 5 pixels take 8 bytes.
  EXPECT_EQ(bitmap.Surface().Stride(), 8);
  EXPECT_TRUE(AllBytesAre(bitmap.Surface(), 255));
  EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf8bit);
}

TEST(TBitmap, ResizingKeepsTheOverlapAndTheTable) {
  struct Case {
    int width;
    int height;
  };
  constexpr Case kCases[] = {{7, 2}, {3, 5}, {5, 3}, {1, 1}, {9, 6}, {0, 3}, {5, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "to " << c.width << " x " << c.height);
    TBitmap bitmap;
    bitmap.SetWidth(5);
    bitmap.SetHeight(3);
    FillPattern(bitmap);
    const RGBQUAD grey{90, 90, 90, 0};
    // Marks the table, so that a resize falling back to the halftone table would be noticed.
    ASSERT_EQ(bitmap.Surface().SetTableEntries(7, {&grey, 1}), 1);
    const ColorTable table = bitmap.Surface().Table();

    // The size changes in two steps, so the overlap must survive both: {3, 5} passes through 3 x
    // 3.
    bitmap.SetWidth(c.width);
    bitmap.SetHeight(c.height);

    ASSERT_EQ(bitmap.Width(), c.width);
    ASSERT_EQ(bitmap.Height(), c.height);
    EXPECT_EQ(bitmap.Surface().Table(), table);
    const Dib8& dib = bitmap.Surface();
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < dib.Stride(); ++x) {
        // Everything outside the overlap is 255, padding included. For {3, 5} the stride is 4, and
        // byte 3 of each row, formerly a pixel, is now padding and must have lost its old value.
        const bool kept = x < std::min(5, c.width) && y < 3;
        ASSERT_EQ(dib.Row(y)[x], kept ? y * 16 + x : 255) << "(" << x << ", " << y << ")";
      }
    }
  }
}

TEST(TBitmap, RefusesANegativeSizeAndStaysAsItWas) {
  TBitmap bitmap;
  bitmap.SetWidth(4);
  bitmap.SetHeight(2);
  FillPattern(bitmap);
  try {
    bitmap.SetWidth(-1);
    FAIL() << "nothing was thrown";
  } catch (const EWin32Error& error) {
    EXPECT_EQ(error.ErrorCode(), ERROR_INVALID_PARAMETER);
  }
  ASSERT_EQ(bitmap.Width(), 4);
  ASSERT_EQ(bitmap.Height(), 2);
  EXPECT_EQ(bitmap.ScanLine(1)[3], 16 + 3);
}

TEST(TBitmap, ClearReturnsToTheStateOfANewBitmap) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(TPixelFormat::pf8bit);
  bitmap.SetWidth(4);
  bitmap.SetHeight(4);
  const RGBQUAD grey{90, 90, 90, 0};
  bitmap.Surface().SetTableEntries(0, {&grey, 1});

  // Size, format and table have all been moved from their defaults, so Clear has to restore each
  // of them.
  bitmap.Clear();

  EXPECT_EQ(bitmap.Width(), 0);
  EXPECT_EQ(bitmap.Height(), 0);
  EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pfDevice);
  EXPECT_EQ(bitmap.Surface().Table(), HalftoneColorTable());
}

TEST(TBitmap, ScanLineGivesRowsStrideApartAndRefusesRowsOutside) {
  TBitmap bitmap;
  bitmap.SetWidth(5);
  bitmap.SetHeight(3);
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(bitmap.ScanLine(y), bitmap.Surface().Bits().data() + y * 8);
  }
  // -1 and 3 are the nearest rows outside; the two extremes would expose a check that overflows.
  for (const int row : {-1, 3, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(row);
    EXPECT_THROW(bitmap.ScanLine(row), EInvalidGraphicOperation);
  }

  TBitmap empty;
  EXPECT_THROW(empty.ScanLine(0), EInvalidGraphicOperation);
}

TEST(TCanvas, HandleIsReplacedWhenThePixelsAre) {
  TBitmap bitmap;
  bitmap.SetWidth(4);
  bitmap.SetHeight(4);
  const HDC before = bitmap.Canvas()->Handle();
  EXPECT_EQ(bitmap.Canvas()->Handle(), before) << "the handle is made once and kept";
  ColorTable grey{};
  grey.fill(RGBQUAD{90, 90, 90, 0});

  bitmap.SetHeight(5);

  SetLastError(ERROR_SUCCESS);
  // The stale handle must fail without touching the new pixels' table, so callers have to fetch
  // Handle() again after a resize.
  EXPECT_EQ(SetDIBColorTable(before, 0, 256, grey.data()), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(SetPixel(before, 0, 0, RGB(0, 0, 0)), CLR_INVALID);
  EXPECT_EQ(bitmap.Surface().Table(), HalftoneColorTable());

  const HDC after = bitmap.Canvas()->Handle();
  EXPECT_NE(after, before);
  EXPECT_NE(GetPixel(after, 3, 4), CLR_INVALID) << "the new handle draws on the 4 x 5 pixels";
  EXPECT_EQ(SetDIBColorTable(after, 0, 256, grey.data()), 256u);
  EXPECT_EQ(bitmap.Surface().Table(), grey);
}

TEST(TCanvas, SetPixelsStoresTheNearestEntry) {
  TBitmap bitmap;
  bitmap.SetWidth(3);
  bitmap.SetHeight(1);
  const ColorTable& table = bitmap.Surface().Table();
  struct Case {
    TColor color;
    COLORREF shown;
  };
  // In this order: each colour follows a remembered one. 0x000005 is remembered just before
  // clWindow, the system colour with the same low bytes, which must still be looked up.
  constexpr Case kCases[] = {
      {clRed, RGB(255, 0, 0)},  {clBlue, RGB(0, 0, 255)},       {clWhite, RGB(255, 255, 255)},
      {0x000005, RGB(0, 0, 0)}, {clWindow, RGB(255, 255, 255)}, {clBlack, RGB(0, 0, 0)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.color);
    bitmap.Canvas()->SetPixels(1, 0, c.color);
    EXPECT_EQ(bitmap.ScanLine(0)[1], NearestTableIndex(table, c.shown));
    EXPECT_EQ(bitmap.Canvas()->Pixels(1, 0), static_cast<TColor>(c.shown));
  }
  // Column 3 is one past the last, and reading outside the bitmap gives -1.
  EXPECT_EQ(bitmap.Canvas()->Pixels(3, 0), -1);
}

TEST(TCanvas, DrawingABitmapOntoItselfAtTheOriginChangesNoByte) {
  TBitmap bitmap;
  bitmap.SetWidth(7);
  bitmap.SetHeight(5);
  FillPattern(bitmap);
  const auto bits = bitmap.Surface().Bits();
  // A copy is needed because bits is a view of the pixels that Draw writes to.
  const std::vector<std::uint8_t> before(bits.begin(), bits.end());

  bitmap.Canvas()->Draw(0, 0, bitmap);

  EXPECT_TRUE(std::equal(bits.begin(), bits.end(), before.begin(), before.end()));
}

TEST(TCanvas, DrawingABitmapOntoItselfShiftedReadsEveryRowBeforeWritingIt) {
  struct Case {
    int x;
    int y;
  };
  // The direction of the shift decides which copy order works: at {0, 1} a plain top-down copy
  // would spread row 0 over all rows below it. {7, 0} and {0, -5} move the image entirely outside,
  // so nothing may change.
  constexpr Case kCases[] = {{1, 0},  {-1, 0},  {0, 1}, {0, -1}, {2, 1},  {-2, 1},
                             {2, -1}, {-1, -2}, {1, 2}, {7, 0},  {0, -5}, {-3, -3}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "at (" << c.x << ", " << c.y << ")");
    TBitmap bitmap;
    bitmap.SetWidth(7);
    bitmap.SetHeight(5);
    FillPattern(bitmap);
    const auto bits = bitmap.Surface().Bits();
    const std::vector<std::uint8_t> before(bits.begin(), bits.end());
    const int stride = static_cast<int>(bitmap.Surface().Stride());

    bitmap.Canvas()->Draw(c.x, c.y, bitmap);

    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < stride; ++x) {
        const int from_x = x - c.x;
        const int from_y = y - c.y;
        // At {2, 1} the pixel (2, 1) takes the old (0, 0), while (1, 1) would come from column -1
        // and keeps its 17. The test x < 7 leaves out byte 7, which is padding.
        const bool covered = x < 7 && from_x >= 0 && from_x < 7 && from_y >= 0 && from_y < 5;
        const std::uint8_t expected =
            covered ? before[from_y * stride + from_x] : before[y * stride + x];
        ASSERT_EQ(bits[y * stride + x], expected) << "(" << x << ", " << y << ")";
      }
    }
  }
}

TEST(TCanvas, DrawMapsColoursBetweenDifferentTables) {
  TBitmap source;
  source.SetWidth(4);
  source.SetHeight(1);
  ColorTable grey{};
  for (int i = 0; i < 256; ++i) {
    grey[i] = RGBQUAD{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i),
                      static_cast<std::uint8_t>(i), 0};
  }
  // In this grey ramp an index equals its brightness, so kGreys serves both as the source bytes
  // and as the colours to look up in the target's table.
  source.Surface().SetTableEntries(0, grey);
  constexpr std::uint8_t kGreys[] = {0, 100, 200, 255};
  std::memcpy(source.ScanLine(0), kGreys, 4);

  TBitmap target;
  target.SetWidth(4);
  target.SetHeight(1);
  target.Canvas()->Draw(0, 0, source);

  const ColorTable& halftone = target.Surface().Table();
  for (int x = 0; x < 4; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(target.ScanLine(0)[x],
              NearestTableIndex(halftone, RGB(kGreys[x], kGreys[x], kGreys[x])));
  }
}

TEST(TPicture, ReportsOneChangePerOperation) {
  TPicture picture;
  CountingObserver observer;
  picture.SetObserver(&observer);

  TBitmap* bitmap = picture.Bitmap();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(observer.reports, 1) << "making the bitmap is a change";
  EXPECT_EQ(picture.Bitmap(), bitmap) << "the held bitmap is kept";
  EXPECT_EQ(observer.reports, 1);

  bitmap->SetWidth(6);
  bitmap->SetHeight(4);
  // One report for making the bitmap and one for each size setter.
  ASSERT_EQ(observer.reports, 3);

  // One report per pixel set, clipped pixels included.
  int calls = 0;
  // Six rows of eight columns give 48 calls, of which only 24 hit the 6 x 4 bitmap.
  for (int y = -1; y <= 4; ++y) {
    for (int x = -1; x <= 6; ++x) {
      bitmap->Canvas()->SetPixels(x, y, clRed);
      ++calls;
      ASSERT_EQ(observer.reports, 3 + calls);
    }
  }

  // A whole drawing counts as one report, however many pixels it covers.
  bitmap->Canvas()->Draw(0, 0, *bitmap);
  EXPECT_EQ(observer.reports, 4 + calls);

  // Setting what is already there is no change.
  bitmap->SetWidth(6);
  bitmap->SetPixelFormat(TPixelFormat::pfDevice);
  EXPECT_EQ(observer.reports, 4 + calls);
}

TEST(TPicture, TellsItsObserverOnceUntilTheChangesAreSeen) {
  TPicture picture;
  CountingObserver observer(/*catch_up=*/false);
  picture.SetObserver(&observer);
  TBitmap* bitmap = picture.Bitmap();
  bitmap->SetWidth(3);
  bitmap->SetHeight(2);
  for (int x = 0; x < 3; ++x) bitmap->Canvas()->SetPixels(x, 0, clBlue);
  // Making the bitmap, two size changes and three pixels are six changes, but the mark stays set
  // after the first.
  EXPECT_EQ(observer.reports, 1);
  EXPECT_TRUE(picture.HasUnseenChange());

  picture.ChangesSeen();
  EXPECT_FALSE(picture.HasUnseenChange());
  EXPECT_EQ(observer.reports, 1) << "catching up is not a change";

  bitmap->Canvas()->SetPixels(1, 1, clRed);
  bitmap->Canvas()->SetPixels(2, 1, clRed);
  EXPECT_EQ(observer.reports, 2);
  EXPECT_TRUE(picture.HasUnseenChange());
}

TEST(TPicture, GraphicIsEmptyUntilABitmapIsAskedFor) {
  TPicture picture;
  EXPECT_EQ(picture.Graphic(), nullptr);
  EXPECT_FALSE(picture.HasUnseenChange());
  // The mark is set even though no observer is attached.
  TBitmap* bitmap = picture.Bitmap();
  EXPECT_EQ(picture.Graphic(), bitmap);
  EXPECT_TRUE(picture.HasUnseenChange());
}

}  // namespace
}  // namespace platform
