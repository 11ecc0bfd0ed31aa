// The fair floor of the per-pixel benchmark against the program, case by case: the same passes
// through Image1's canvas and through the floor give the same bytes, remembered colour, last
// error, change reports and exception. A floor that skipped a check would differ in one case.
#include "benchmarks/fair_floor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/graphics/bitmap.h"
#include "platform/raster/halftone.h"
#include "platform/system/exception.h"
#include "tests/unit/support/benchmark_image.h"
#include "tests/unit/support/owner_form.h"

namespace rgb_benchmarks::fair_floor {
namespace {

// State of the canvas's device context when the passes start: obtained beforehand, never asked
// for, or obtained and then deleted.
enum class Handle { kMade, kNone, kStale };

// The image size bounds the loops and the bitmap size bounds the storage, so a case where they
// differ either sets pixels outside the bitmap or leaves some of it unfilled.
struct Case {
  const char* what;
  int image_width;
  int image_height;
  bool has_bitmap;
  int bitmap_width;
  int bitmap_height;
  Handle handle;
  platform::TColor colors[3];
};

// TheCasesReachEveryEdge picks entries 1, 4, 5 and 6 by position, so a new case belongs at the
// end.
constexpr Case kCases[] = {
    {"bitmap as large as the image",
     5,
     3,
     true,
     5,
     3,
     Handle::kMade,
     {platform::clRed, platform::clGreen, platform::clBlue}},
    {"image larger than the bitmap",
     7,
     4,
     true,
     5,
     3,
     Handle::kMade,
     {platform::clRed, platform::clGreen, platform::clBlue}},
    {"image smaller than the bitmap",
     3,
     2,
     true,
     5,
     3,
     Handle::kMade,
     {platform::clBlue, platform::clBlue, platform::clGreen}},
    {"no handle yet (handle 0)",
     4,
     2,
     true,
     4,
     2,
     Handle::kNone,
     {platform::clRed, platform::clGreen, platform::clBlue}},
    {"stale handle",
     4,
     2,
     true,
     4,
     2,
     Handle::kStale,
     {platform::clRed, platform::clGreen, platform::clBlue}},
    {"system colours",
     4,
     2,
     true,
     4,
     2,
     Handle::kMade,
     {platform::clBtnFace, platform::clWindowText, platform::clWindow}},
    {"no canvas",
     2,
     2,
     false,
     0,
     0,
     Handle::kNone,
     {platform::clRed, platform::clGreen, platform::clBlue}},
    {"no canvas and no pixel to set",
     0,
     0,
     false,
     0,
     0,
     Handle::kNone,
     {platform::clRed, platform::clGreen, platform::clBlue}},
};

// Put in the last error before the passes; finding it there afterwards means that no step left
// another error. It has to differ from ERROR_INVALID_HANDLE, which the stale case expects.
constexpr platform::DWORD kUntouched = platform::ERROR_INSUFFICIENT_BUFFER;

// Without a bitmap both runs leave the bytes, colour and index at these defaults, so the
// comparison still holds for the cases with no canvas.
struct Outcome {
  std::vector<std::uint8_t> bits;
  platform::COLORREF last_color = platform::CLR_INVALID;
  std::uint8_t last_index = 0;
  platform::DWORD last_error = 0;
  std::uint64_t reports = 0;
  std::string exception;
};

// Three passes as the per-pixel fill makes them, through Image1's canvas.
Outcome RunProgram(const Case& c) {
  platform::TForm owner{test_support::kOwnerLayout};
  platform::TImage image{owner, "Image1"};
  image.SetBounds(0, 0, c.image_width, c.image_height);
  platform::TBitmap* bitmap = nullptr;
  if (c.has_bitmap) {
    bitmap = image.Picture()->Bitmap();
    bitmap->SetWidth(c.bitmap_width);
    bitmap->SetHeight(c.bitmap_height);
    // RunFloor searches the halftone table, so the results are comparable only if a fresh bitmap
    // starts with the same one.
    EXPECT_EQ(bitmap->Surface().Table(), platform::HalftoneColorTable());
    if (c.handle != Handle::kNone) {
      const platform::HDC dc = bitmap->Canvas()->Handle();
      if (c.handle == Handle::kStale) platform::DeleteDC(dc);
    }
  }
  // Attached after the bitmap is sized, so that only the passes are counted.
  test_support::ChangeReportCounter counter(*image.Picture());
  Outcome outcome;
  platform::SetLastError(kUntouched);
  try {
    for (const platform::TColor color : c.colors) {
      for (int y = 0; y < image.Height(); ++y) {
        // The canvas is asked for at every pixel, inside the loops: a 2 x 2 image without one
        // throws at its first pixel, while a 0 x 0 image never asks and ends without an exception.
        for (int x = 0; x < image.Width(); ++x) image.Canvas()->SetPixels(x, y, color);
      }
    }
  } catch (const platform::EInvalidOperation& error) {
    outcome.exception = error.what();
  }
  // Read before the surface is examined, so that no later call can replace the value the passes
  // left.
  outcome.last_error = platform::GetLastError();
  outcome.reports = counter.reports;
  if (bitmap != nullptr) {
    const platform::Dib8& surface = bitmap->Surface();
    outcome.bits.assign(surface.Bits().begin(), surface.Bits().end());
    outcome.last_color = surface.LastNearestColor();
    outcome.last_index = static_cast<std::uint8_t>(surface.LastNearestIndex());
  }
  return outcome;
}

// The same through the floor, on a bitmap of the same size, fill and table.
Outcome RunFloor(const Case& c) {
  const platform::ColorTable table = platform::HalftoneColorTable();
  // Rows are rounded up to a multiple of four bytes: a width of 5 gives (5 + 3) & ~3 = 8, so three
  // rows take 24 bytes, 9 of them padding. The padding is compared too.
  const std::ptrdiff_t stride = (c.bitmap_width + 3) & ~3;
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(stride * c.bitmap_height), 0xFF);
  // Holds pointers into bits and table, so both must outlive it and bits must not be resized.
  Surface surface{bits.data(), stride, c.bitmap_width, c.bitmap_height, &table};
  Canvas canvas{&surface, 0};
  if (c.handle != Handle::kNone) {
    canvas.handle = MakeHandle(surface);
    if (c.handle == Handle::kStale) DeleteHandle(canvas.handle);
  }
  Outcome outcome;
  // Caught up at once, as the program's counter is, so every report tells it.
  Image image{c.image_width,
              c.image_height,
              c.has_bitmap ? &canvas : nullptr,
              false,
              [](Image& told) {
                // The observer pointer is the Outcome passed as the last member below. Clearing
                // the mark makes the next change report again.
                ++static_cast<Outcome*>(told.observer)->reports;
                told.unseen_change = false;
              },
              &outcome};
  platform::SetLastError(kUntouched);
  try {
    // One call is a whole pass; an exception skips the remaining colours, as it does in
    // RunProgram.
    for (const platform::TColor color : c.colors) Fill(image, color);
  } catch (const platform::EInvalidOperation& error) {
    outcome.exception = error.what();
  }
  outcome.last_error = platform::GetLastError();
  if (c.has_bitmap) {
    outcome.bits = bits;
    outcome.last_color = surface.last_color;
    outcome.last_index = surface.last_index;
  }
  // A stale handle was already deleted above. For kNone this takes whatever value the passes left
  // in the canvas, which starts at 0.
  if (c.handle == Handle::kMade || c.handle == Handle::kNone) DeleteHandle(canvas.handle);
  return outcome;
}

TEST(FairFloor, GivesTheProgramsResultsInEveryCase) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const Outcome program = RunProgram(c);
    const Outcome floor = RunFloor(c);

    EXPECT_EQ(floor.bits, program.bits);
    EXPECT_EQ(floor.last_color, program.last_color);
    EXPECT_EQ(floor.last_index, program.last_index);
    EXPECT_EQ(floor.last_error, program.last_error);
    EXPECT_EQ(floor.reports, program.reports);
    EXPECT_EQ(floor.exception, program.exception);
  }
}

// The cases above reach every slow step: each leaves its own trace in the program's results,
// so a floor that skipped one would be caught.
TEST(FairFloor, TheCasesReachEveryEdge) {
  const Outcome stale = RunProgram(kCases[4]);
  EXPECT_EQ(stale.last_error, platform::ERROR_INVALID_HANDLE);
  // All 24 pixels report their change even though the handle is dead.
  EXPECT_EQ(stale.reports, 3u * 4 * 2);
  const Outcome no_canvas = RunProgram(kCases[6]);
  EXPECT_FALSE(no_canvas.exception.empty());
  EXPECT_EQ(no_canvas.reports, 0u);
  const Outcome larger = RunProgram(kCases[1]);
  EXPECT_EQ(larger.last_error, kUntouched);
  // 84 reports against a bitmap of 15 pixels: those outside it report as well, and leave the last
  // error alone.
  EXPECT_EQ(larger.reports, 3u * 7 * 4);
  const Outcome system = RunProgram(kCases[5]);
  // What is remembered after the last pass is the resolved RGB value of clWindow.
  EXPECT_EQ(system.last_color, platform::ColorToRGB(platform::clWindow));
}

}  // namespace
}  // namespace rgb_benchmarks::fair_floor
