/*
 * Runs InitIndexedImage on a TImage and checks the bitmap it leaves in the picture: 8-bit, as
 * large as the control, filled with kWhiteIndex and carrying the benchmark colour table. The
 * result is read through Graphic(), which makes no bitmap of its own, so a picture left empty
 * would show. The last test makes the table write fail and checks what remains.
 */
#include "bench/indexed_image.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "bench/color_table.h"
#include "platform/forms/form.h"
#include "platform/raster/halftone.h"
#include "platform/system/exception.h"
#include "tests/unit/support/benchmark_image.h"
#include "tests/unit/support/owner_form.h"
#include "tests/unit/support/table_write_fault.h"

namespace bench {
namespace {

using platform::TPixelFormat;

using test_support::kOwnerLayout;

using test_support::ColorTableWriteFault;

using test_support::AllPixelsAre;
using test_support::BenchmarkTable;

TEST(InitIndexedImage, GivesTheImageAWhiteBitmapOfItsSizeWithTheBenchmarkTable) {
  struct Case {
    int width;
    int height;
  };
  constexpr Case kCases[] = {{569, 329}, {1, 1}, {3, 2}, {0, 0}, {0, 5}, {7, 0}};
  platform::TForm owner(kOwnerLayout);
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    platform::TImage image(owner, "Image1");
    // The position 10, 20 matches no side in the cases, so taking the position for the size would
    // fail.
    image.SetBounds(10, 20, c.width, c.height);

    InitIndexedImage(image);

    platform::TBitmap* bitmap = image.Picture()->Graphic();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Width(), c.width);
    EXPECT_EQ(bitmap->Height(), c.height);
    EXPECT_EQ(bitmap->PixelFormat(), TPixelFormat::pf8bit);
    EXPECT_EQ(bitmap->Surface().Table(), BenchmarkTable());
    EXPECT_TRUE(AllPixelsAre(*bitmap, kWhiteIndex));
  }
}

TEST(InitIndexedImage, ReplacesWhatThePictureHeldBefore) {
  platform::TForm owner(kOwnerLayout);
  platform::TImage image(owner, "Image1");
  image.SetBounds(0, 0, 6, 4);
  platform::TBitmap* old = image.Picture()->Bitmap();
  old->SetWidth(10);
  old->SetHeight(10);
  // These pixels lie partly inside the new 6 x 4 area. Resizing a bitmap keeps the overlap, so
  // without a refill columns 0 to 5 would still hold 3.
  std::fill_n(old->ScanLine(0), 10, std::uint8_t{3});
  test_support::ChangeReportCounter changes(*image.Picture());

  InitIndexedImage(image);

  platform::TBitmap* bitmap = image.Picture()->Graphic();
  EXPECT_EQ(bitmap->Width(), 6);
  EXPECT_EQ(bitmap->Height(), 4);
  EXPECT_TRUE(AllPixelsAre(*bitmap, kWhiteIndex));
  EXPECT_EQ(bitmap->Surface().Table(), BenchmarkTable());
  EXPECT_GT(changes.reports, 0u) << "the picture reports the change";
}

TEST(InitIndexedImage, AFailedTableWriteThrowsAndLeavesTheDefaultTable) {
  // With code 0 the exception must still come, so an error code of 0 does not mean success.
  for (const platform::DWORD code : {platform::ERROR_INVALID_HANDLE, platform::DWORD{0}}) {
    SCOPED_TRACE(code);
    platform::TForm owner(kOwnerLayout);
    platform::TImage image(owner, "Image1");
    image.SetBounds(0, 0, 5, 3);
    ColorTableWriteFault fault(code);

    try {
      InitIndexedImage(image);
      ADD_FAILURE() << "nothing was thrown";
    } catch (const platform::EWin32Error& error) {
      EXPECT_EQ(error.ErrorCode(), code);
    }

    // The exception does not undo the earlier steps: the sized white bitmap stays in the picture.
    platform::TBitmap* bitmap = image.Picture()->Graphic();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Width(), 5);
    EXPECT_EQ(bitmap->Height(), 3);
    EXPECT_EQ(bitmap->Surface().Table(), platform::HalftoneColorTable());
    EXPECT_TRUE(AllPixelsAre(*bitmap, kWhiteIndex));
  }
}

}  // namespace
}  // namespace bench
