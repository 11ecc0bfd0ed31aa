// The floors of the per-pixel benchmarks against the program, case by case: the same passes
// through Image1's canvas and through each floor (the call floor, the register floor) give the
// same bytes, remembered colour, last error, change reports and exception. A floor that skipped
// a check would differ in one case.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "benchmarks/call_floor/call_floor.h"
#include "benchmarks/register_floor.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/graphics/bitmap.h"
#include "platform/raster/halftone.h"
#include "platform/system/exception.h"
#include "tests/unit/support/owner_form.h"

namespace rgb_benchmarks {
namespace {

enum class Handle { kMade, kNone, kStale };

struct Size {
  int width;
  int height;
};

struct Case {
  const char* what;
  Size image;
  bool has_bitmap;
  Size bitmap;
  Handle handle;
  platform::TColor colors[3];
};

constexpr platform::TColor kRgb[3] = {platform::clRed, platform::clGreen, platform::clBlue};
// clBtnFace's low bytes as a plain colour: remembered, it must not answer for clBtnFace.
constexpr platform::TColor kBtnFaceLowBytes = platform::clBtnFace & 0xFF;

// clang-format off
constexpr Case kCases[] = {
    {"bitmap as large as the image", {5, 3}, true, {5, 3}, Handle::kMade, {kRgb[0], kRgb[1], kRgb[2]}},
    {"image larger than the bitmap", {7, 4}, true, {5, 3}, Handle::kMade, {kRgb[0], kRgb[1], kRgb[2]}},
    {"image smaller than the bitmap", {3, 2}, true, {5, 3}, Handle::kMade, {kRgb[2], kRgb[2], kRgb[1]}},
    {"no handle yet (handle 0)", {4, 2}, true, {4, 2}, Handle::kNone, {kRgb[0], kRgb[1], kRgb[2]}},
    {"stale handle", {4, 2}, true, {4, 2}, Handle::kStale, {kRgb[0], kRgb[1], kRgb[2]}},
    {"system colours", {4, 2}, true, {4, 2}, Handle::kMade,
     {platform::clBtnFace, platform::clWindowText, platform::clWindow}},
    {"system colour after its low bytes", {4, 2}, true, {4, 2}, Handle::kMade,
     {kBtnFaceLowBytes, platform::clBtnFace, platform::clBtnFace}},
    {"no canvas", {2, 2}, false, {0, 0}, Handle::kNone, {kRgb[0], kRgb[1], kRgb[2]}},
    {"no canvas and no pixel to set", {0, 0}, false, {0, 0}, Handle::kNone, {kRgb[0], kRgb[1], kRgb[2]}},
};
// clang-format on

const Case& Named(std::string_view what) {
  for (const Case& c : kCases) {
    if (c.what == what) return c;
  }
  throw std::logic_error("no such case");
}

// How the observer of the change mark behaves: it catches up at once, so it hears of every
// report; or it stays behind like an image before its next paint, so it hears of the first
// change only and the fast path runs.
enum class Observer { kEveryReport, kFirstChange };

constexpr platform::DWORD kUntouched = platform::ERROR_INSUFFICIENT_BUFFER;

struct Outcome {
  std::vector<std::uint8_t> bits;
  platform::COLORREF last_color = platform::CLR_INVALID;
  std::uint8_t last_index = 0;
  platform::DWORD last_error = 0;
  std::uint64_t reports = 0;
  std::string exception;
};

// Counts what the picture tells its observer. Catching up, it is told of every report (the
// picture's next report finds the mark clear); staying behind, of the first change only.
class ReportCounter final : public platform::PictureObserver {
 public:
  ReportCounter(platform::TPicture& picture, Observer mode) : mode_(mode) {
    picture.SetObserver(this);
  }
  void PictureChanged(platform::TPicture& picture) noexcept override {
    ++reports;
    if (mode_ == Observer::kEveryReport) picture.ChangesSeen();
  }
  std::uint64_t reports = 0;

 private:
  Observer mode_;
};

// Three passes as the per-pixel fill makes them, through Image1's canvas.
Outcome RunProgram(const Case& c, Observer mode) {
  platform::TForm owner{test_support::kOwnerLayout};
  platform::TImage image{owner, "Image1"};
  image.SetBounds(0, 0, c.image.width, c.image.height);
  platform::TBitmap* bitmap = nullptr;
  if (c.has_bitmap) {
    bitmap = image.Picture()->Bitmap();
    bitmap->SetWidth(c.bitmap.width);
    bitmap->SetHeight(c.bitmap.height);
    EXPECT_EQ(bitmap->Surface().Table(), platform::HalftoneColorTable());
    if (c.handle != Handle::kNone) {
      const platform::HDC dc = bitmap->Canvas()->Handle();
      if (c.handle == Handle::kStale) platform::DeleteDC(dc);
    }
  }
  ReportCounter counter(*image.Picture(), mode);
  Outcome outcome;
  platform::SetLastError(kUntouched);
  try {
    for (const platform::TColor color : c.colors) {
      for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) image.Canvas()->SetPixels(x, y, color);
      }
    }
  } catch (const platform::EInvalidOperation& error) {
    outcome.exception = error.what();
  }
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

// The same through the register floor, on a bitmap of the same size, fill and table.
Outcome RunRegisterFloor(const Case& c, Observer mode) {
  using namespace register_floor;
  const platform::ColorTable table = platform::HalftoneColorTable();
  const std::ptrdiff_t stride = (c.bitmap.width + 3) & ~3;
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(stride * c.bitmap.height), 0xFF);
  Surface surface{bits.data(), stride, c.bitmap.width, c.bitmap.height, &table};
  Canvas canvas{&surface, 0};
  if (c.handle != Handle::kNone) {
    canvas.handle = MakeHandle(surface);
    if (c.handle == Handle::kStale) DeleteHandle(canvas.handle);
  }
  Outcome outcome;
  const auto every_report = [](Image& told) {
    ++static_cast<Outcome*>(told.observer)->reports;
    told.unseen_change = false;
  };
  const auto first_change = [](Image& told) { ++static_cast<Outcome*>(told.observer)->reports; };
  Image image{c.image.width,
              c.image.height,
              c.has_bitmap ? &canvas : nullptr,
              false,
              mode == Observer::kEveryReport ? +every_report : +first_change,
              &outcome};
  platform::SetLastError(kUntouched);
  try {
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
  if (c.handle != Handle::kStale) DeleteHandle(canvas.handle);
  return outcome;
}

// The same through the call floor, its two calls at every pixel as the per-pixel fill makes
// them.
Outcome RunCallFloor(const Case& c, Observer mode) {
  using namespace call_floor;
  const platform::ColorTable table = platform::HalftoneColorTable();
  const std::ptrdiff_t stride = (c.bitmap.width + 3) & ~3;
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(stride * c.bitmap.height), 0xFF);
  Surface surface{bits.data(), stride, c.bitmap.width, c.bitmap.height, &table};
  Outcome outcome;
  const auto every_report = [](Picture& told) {
    ++static_cast<Outcome*>(told.observer)->reports;
    told.unseen_change = false;
  };
  const auto first_change = [](Picture& told) { ++static_cast<Outcome*>(told.observer)->reports; };
  Picture picture{false, mode == Observer::kEveryReport ? +every_report : +first_change, &outcome};
  Bitmap bitmap{{&surface, &picture, 0}};
  if (c.handle != Handle::kNone) {
    bitmap.canvas.handle = MakeHandle(surface);
    if (c.handle == Handle::kStale) DeleteHandle(bitmap.canvas.handle);
  }
  Image image{c.image.width, c.image.height, c.has_bitmap ? &bitmap : nullptr};
  platform::SetLastError(kUntouched);
  try {
    for (const platform::TColor color : c.colors) {
      for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) SetPixel(*ImageCanvas(image), x, y, color);
      }
    }
  } catch (const platform::EInvalidOperation& error) {
    outcome.exception = error.what();
  }
  outcome.last_error = platform::GetLastError();
  if (c.has_bitmap) {
    outcome.bits = bits;
    outcome.last_color = surface.last_color;
    outcome.last_index = surface.last_index;
  }
  if (c.handle != Handle::kStale) DeleteHandle(bitmap.canvas.handle);
  return outcome;
}

TEST(Floors, GiveTheProgramsResultsInEveryCase) {
  struct Floor {
    const char* name;
    Outcome (*run)(const Case&, Observer);
  };
  for (const Floor floor :
       {Floor{"call floor", RunCallFloor}, Floor{"register floor", RunRegisterFloor}}) {
    for (const Observer mode : {Observer::kEveryReport, Observer::kFirstChange}) {
      for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::Message()
                     << floor.name << ", " << c.what
                     << (mode == Observer::kEveryReport ? ", every report" : ", first"));
        const Outcome program = RunProgram(c, mode);
        const Outcome floor_outcome = floor.run(c, mode);

        EXPECT_EQ(floor_outcome.bits, program.bits);
        EXPECT_EQ(floor_outcome.last_color, program.last_color);
        EXPECT_EQ(floor_outcome.last_index, program.last_index);
        EXPECT_EQ(floor_outcome.last_error, program.last_error);
        EXPECT_EQ(floor_outcome.reports, program.reports);
        EXPECT_EQ(floor_outcome.exception, program.exception);
      }
    }
  }
}

// The cases reach every slow step: each leaves its own trace in the program's results, so a
// floor that skipped one would differ.
TEST(Floors, TheCasesReachEveryEdge) {
  const Outcome stale = RunProgram(Named("stale handle"), Observer::kEveryReport);
  EXPECT_EQ(stale.last_error, platform::ERROR_INVALID_HANDLE);
  EXPECT_EQ(stale.reports, 3u * 4 * 2);
  const Outcome no_canvas = RunProgram(Named("no canvas"), Observer::kEveryReport);
  EXPECT_FALSE(no_canvas.exception.empty());
  EXPECT_EQ(no_canvas.reports, 0u);
  const Outcome larger = RunProgram(Named("image larger than the bitmap"), Observer::kFirstChange);
  EXPECT_EQ(larger.last_error, kUntouched);
  EXPECT_EQ(larger.reports, 1u);
  const Outcome system =
      RunProgram(Named("system colour after its low bytes"), Observer::kFirstChange);
  EXPECT_EQ(system.last_color, platform::ColorToRGB(platform::clBtnFace));
  EXPECT_NE(system.last_color, platform::ColorToRGB(kBtnFaceLowBytes));
}

}  // namespace
}  // namespace rgb_benchmarks
