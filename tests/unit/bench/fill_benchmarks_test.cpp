// The two timed fills, headless. Sections: a recording peer and the Bench fixture (an image
// with its two fields and a scripted clock); the scan-line fill; the per-pixel fill; what both
// share (readings around the repaints, the control's size, the default table, runs across a jump
// of the local clock); the test window's buttons.
#include "bench/fill_benchmarks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/color_table.h"
#include "bench/indexed_image.h"
#include "platform/forms/application.h"
#include "platform/forms/form.h"
#include "platform/forms/null_backend.h"
#include "platform/raster/halftone.h"
#include "platform/raster/nearest_color.h"
#include "platform/system/exception.h"
#include "platform/text/format_settings.h"
#include "shell/test_window.h"
#include "tests/support/changing_zone.h"
#include "tests/support/designed_layout.h"
#include "tests/support/headless_window.h"
#include "tests/unit/support/benchmark_image.h"
#include "tests/unit/support/owner_form.h"
#include "tests/unit/support/table_write_fault.h"

namespace bench {
namespace {

using platform::ColorTable;
using platform::TDateTime;

using test_support::kOwnerLayout;

constexpr std::uint8_t kPadding = 0x5A;  // what the tests leave in the bytes past each row

// What the screen got at one repaint: the bitmap's bytes and table as they were then.
struct Frame {
  std::vector<std::uint8_t> bits;
  ColorTable table;
};

class RecordingPeer final : public platform::ControlPeer {
 public:
  explicit RecordingPeer(platform::TImage& image) : image_(image) {}
  void SetText(std::string_view) override {}
  std::string Text() const override { return {}; }
  void Invalidate() override {}
  void Repaint() override {
    const platform::Dib8& surface = image_.Picture()->Graphic()->Surface();
    frames.push_back(Frame{{surface.Bits().begin(), surface.Bits().end()}, surface.Table()});
  }

  std::vector<Frame> frames;

 private:
  platform::TImage& image_;
};

// Image1 with its two result fields, outside any window: the image is prepared as at start-up
// and every byte past a row's pixels is set to kPadding.
class Bench {
 public:
  Bench(int width, int height) {
    image.SetBounds(128, 8, width, height);
    auto peer = std::make_unique<RecordingPeer>(image);
    peer_ = peer.get();
    image.AttachPeer(std::move(peer));
  }

  void Prepare() {
    InitIndexedImage(image);
    MarkPadding();
  }
  void MarkPadding() {
    platform::Dib8& surface = Surface();
    for (int y = 0; y < surface.Height(); ++y) {
      std::fill(surface.Row(y) + surface.Width(), surface.Row(y) + surface.Stride(), kPadding);
    }
  }

  platform::Dib8& Surface() { return image.Picture()->Graphic()->Surface(); }
  const std::vector<Frame>& Frames() const { return peer_->frames; }

  // Readings 250 ms apart; notes how many repaints had happened when each was taken.
  Clock ScriptedClock() {
    return [this] {
      const TDateTime reading = 0.5 + 250.0 * readings_at.size() / platform::kMillisecondsPerDay;
      readings_at.push_back(peer_->frames.size());
      return reading;
    };
  }

  platform::TForm owner{kOwnerLayout};
  platform::TImage image{owner, "Image1"};
  platform::TEdit time_field{owner, "EditTime"};
  platform::TEdit ms_field{owner, "EditMs"};
  std::vector<std::size_t> readings_at;

 private:
  RecordingPeer* peer_ = nullptr;
};

// Checks every byte of a frame: pixels inside `width` × `height` hold `inside`, other pixels
// `outside`, padding kPadding. Stops at the first wrong byte.
void ExpectBytes(const std::vector<std::uint8_t>& bits, const platform::Dib8& layout, int width,
                 int height, std::uint8_t inside, std::uint8_t outside = kWhiteIndex) {
  for (int y = 0; y < layout.Height(); ++y) {
    for (int x = 0; x < layout.Stride(); ++x) {
      const std::uint8_t expected =
          x >= layout.Width() ? kPadding : (x < width && y < height ? inside : outside);
      const std::uint8_t actual = bits[static_cast<std::size_t>(y * layout.Stride() + x)];
      ASSERT_EQ(actual, expected) << "byte " << x << " of row " << y;
    }
  }
}

std::vector<std::uint8_t> Bytes(const platform::Dib8& surface) {
  return {surface.Bits().begin(), surface.Bits().end()};
}

using test_support::BenchmarkTable;

std::uint8_t NearestIndex(const ColorTable& table, platform::TColor color) {
  return platform::NearestTableIndex(table, platform::ColorToRGB(color));
}

// The readout depends on the settings in use; these tests read it as the C locale writes it.
class FillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = platform::FormatSettings;
    platform::FormatSettings = platform::TFormatSettings{};
  }
  void TearDown() override { platform::FormatSettings = saved_; }

 private:
  platform::TFormatSettings saved_;
};

using Fill = void (*)(platform::TImage&, platform::TEdit&, platform::TEdit&, const Clock&);
struct Method {
  const char* name;
  Fill fill;
};
constexpr Method kMethods[] = {{"PointFillingOfCanvas", &PointFillingOfCanvas},
                               {"FillingOfScanLines", &FillingOfScanLines}};

struct Size {
  int width;
  int height;
};
constexpr Size kSizes[] = {{569, 329}, {5, 3}, {1, 1}, {8, 2}};

using FillingOfScanLinesTest = FillTest;

TEST_F(FillingOfScanLinesTest, EachRepaintShowsThePassIndexInEveryPixelAndPaddingIsNeverWritten) {
  for (const Size size : kSizes) {
    SCOPED_TRACE(::testing::Message() << size.width << " x " << size.height);
    Bench bench(size.width, size.height);
    bench.Prepare();

    FillingOfScanLines(bench.image, bench.time_field, bench.ms_field, bench.ScriptedClock());

    ASSERT_EQ(bench.Frames().size(), 3u);
    for (std::size_t pass = 0; pass < 3; ++pass) {
      SCOPED_TRACE(::testing::Message() << "pass " << pass + 1);
      ExpectBytes(bench.Frames()[pass].bits, bench.Surface(), size.width, size.height,
                  kScanLinePassIndices[pass]);
      EXPECT_EQ(bench.Frames()[pass].table, BenchmarkTable());
    }
    ExpectBytes(Bytes(bench.Surface()), bench.Surface(), size.width, size.height, kBlueIndex);
  }
}

using PointFillingOfCanvasTest = FillTest;

TEST_F(PointFillingOfCanvasTest, EachPassStoresTheNearestTableColourWithOneChangeReportPerPixel) {
  const ColorTable table = BenchmarkTable();
  // Red and blue are in the table as they are; green 128 is not, and its nearest entry is not
  // the green 204 (index 24) of the scan-line fill.
  ASSERT_EQ(NearestIndex(table, platform::clRed), kRedIndex);
  ASSERT_NE(NearestIndex(table, platform::clGreen), kGreenIndex);
  ASSERT_EQ(NearestIndex(table, platform::clBlue), kBlueIndex);

  for (const Size size : kSizes) {
    SCOPED_TRACE(::testing::Message() << size.width << " x " << size.height);
    Bench bench(size.width, size.height);
    bench.Prepare();
    test_support::ChangeReportCounter changes(*bench.image.Picture());

    PointFillingOfCanvas(bench.image, bench.time_field, bench.ms_field, bench.ScriptedClock());

    ASSERT_EQ(bench.Frames().size(), 3u);
    for (std::size_t pass = 0; pass < 3; ++pass) {
      SCOPED_TRACE(::testing::Message() << "pass " << pass + 1);
      ExpectBytes(bench.Frames()[pass].bits, bench.Surface(), size.width, size.height,
                  NearestIndex(table, kCanvasPassColors[pass]));
    }
    ExpectBytes(Bytes(bench.Surface()), bench.Surface(), size.width, size.height, kBlueIndex);
    EXPECT_EQ(changes.reports, 3u * static_cast<std::uint64_t>(size.width * size.height));
  }
}

TEST_F(FillTest, ReadingsFrameTheThreeRepaintsAndTheReadoutGoesToTheGivenFields) {
  for (const Method& method : kMethods) {
    SCOPED_TRACE(method.name);
    Bench bench(6, 4);
    bench.Prepare();

    method.fill(bench.image, bench.time_field, bench.ms_field, bench.ScriptedClock());

    // The first reading before any repaint, the second after the third.
    EXPECT_EQ(bench.readings_at, (std::vector<std::size_t>{0, 3}));
    EXPECT_EQ(bench.Frames().size(), 3u);
    EXPECT_EQ(bench.time_field.Text(), "00:00:00");
    EXPECT_EQ(bench.ms_field.Text(), "250");
  }
}

TEST_F(FillTest, FillsCoverTheControlsSizeNotTheBitmaps) {
  struct Case {
    Size bitmap;   // as prepared
    Size control;  // as the fill finds it
  };
  constexpr Case kCases[] = {
      {{0, 3}, {0, 3}},  // an image prepared with no pixels
      {{4, 0}, {4, 0}}, {{0, 0}, {0, 0}},
      {{4, 3}, {0, 3}},  // a control without width over a bitmap that has some
      {{4, 3}, {4, 0}}, {{7, 5}, {3, 2}},
  };
  for (const Method& method : kMethods) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(::testing::Message()
                   << method.name << ": " << c.control.width << " x " << c.control.height
                   << " over " << c.bitmap.width << " x " << c.bitmap.height);
      Bench bench(c.bitmap.width, c.bitmap.height);
      bench.Prepare();
      bench.image.SetBounds(128, 8, c.control.width, c.control.height);

      method.fill(bench.image, bench.time_field, bench.ms_field, bench.ScriptedClock());

      ExpectBytes(Bytes(bench.Surface()), bench.Surface(), c.control.width, c.control.height,
                  NearestIndex(BenchmarkTable(), platform::clBlue));
      // Nothing to fill is still three repaints and a short time.
      EXPECT_EQ(bench.Frames().size(), 3u);
      EXPECT_EQ(bench.readings_at, (std::vector<std::size_t>{0, 3}));
      EXPECT_EQ(bench.time_field.Text(), "00:00:00");
      EXPECT_EQ(bench.ms_field.Text(), "250");
    }
  }
}

using test_support::ColorTableWriteFault;

TEST_F(FillTest, BothRunOnTheDefaultTableAfterAFailedTableWrite) {
  const ColorTable halftone = platform::HalftoneColorTable();
  ASSERT_NE(halftone, BenchmarkTable());
  for (const Method& method : kMethods) {
    SCOPED_TRACE(method.name);
    Bench bench(5, 3);
    {
      const ColorTableWriteFault fault(platform::ERROR_INVALID_PARAMETER);
      EXPECT_THROW(InitIndexedImage(bench.image), platform::EWin32Error);
    }
    bench.MarkPadding();
    ASSERT_EQ(bench.Surface().Table(), halftone);

    method.fill(bench.image, bench.time_field, bench.ms_field, bench.ScriptedClock());

    ASSERT_EQ(bench.Frames().size(), 3u);
    for (std::size_t pass = 0; pass < 3; ++pass) {
      SCOPED_TRACE(::testing::Message() << "pass " << pass + 1);
      // Scan lines store the same indices, which now show the default table's colours; the
      // canvas stores whatever that table holds nearest to its colour.
      const std::uint8_t expected = method.fill == &FillingOfScanLines
                                        ? kScanLinePassIndices[pass]
                                        : NearestIndex(halftone, kCanvasPassColors[pass]);
      ExpectBytes(bench.Frames()[pass].bits, bench.Surface(), 5, 3, expected);
      EXPECT_EQ(bench.Frames()[pass].table, halftone);
    }
    EXPECT_EQ(bench.ms_field.Text(), "250");
  }
}

// A run across a jump of the local clock: the readings are the local times of day, read as the
// program's clock reads them (under the zone in force) at two moments the test picks, 1.5 s
// apart around the jump. The readout knows only the local time of day, so the millisecond count
// takes in the hour the clock moved; the time text drops the hour and shows the true minutes and
// seconds in every case.
TEST_F(FillTest, ARunAcrossAJumpOfTheLocalClockReadsAsTheClockMoved) {
  using test_support::ClockJump;
  struct Case {
    const char* name;
    ClockJump jump;
    const char* ms_text;
  };
  constexpr Case kCases[] = {
      // Across midnight the day is counted back in: the true length.
      {"across midnight", ClockJump::kMidnight, "1500"},
      // Clocks go forward an hour: the count is an hour (and the day factor's 23 ms) too long.
      {"across the start of daylight-saving time", ClockJump::kDaylightSavingStarts, "3601523"},
      // Clocks go back an hour: the second reading is an hour before the first, so the count is
      // a day less an hour too long (82,800,000 ms and the factor's 529.9 ms).
      {"across the end of daylight-saving time", ClockJump::kDaylightSavingEnds, "82802029"},
  };
  // A moment on a whole second, well inside the range of any time_t.
  constexpr std::int64_t kJumpSeconds = 1'700'000'000;
  constexpr std::int64_t kJumpMs = kJumpSeconds * 1000;
  const std::optional<std::string> saved_zone =
      std::getenv("TZ") != nullptr ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    setenv("TZ", test_support::ZoneJumpingAt(c.jump, kJumpSeconds).c_str(), 1);
    tzset();
    std::vector<std::int64_t> moments = {kJumpMs - 300, kJumpMs + 1200};
    const Clock local_clock = [&moments] {
      platform::SYSTEMTIME reading{};
      platform::GetLocalTimeAt(moments.front(), &reading);
      moments.erase(moments.begin());
      return platform::TimeOfDay(reading);
    };
    for (const Method& method : kMethods) {
      SCOPED_TRACE(method.name);
      moments = {kJumpMs - 300, kJumpMs + 1200};
      Bench bench(5, 3);
      bench.Prepare();
      method.fill(bench.image, bench.time_field, bench.ms_field, local_clock);
      EXPECT_TRUE(moments.empty()) << "the clock was not read twice";
      EXPECT_EQ(bench.time_field.Text(), "00:00:01");
      EXPECT_EQ(bench.ms_field.Text(), c.ms_text);
    }
  }
  if (saved_zone) {
    setenv("TZ", saved_zone->c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

// The test window's buttons run the fills into their own two fields and no others.
TEST_F(FillTest, EachBenchmarkButtonWritesOnlyItsOwnFields) {
  test_support::HeadlessWindow window;
  const platform::NullBackend& backend = window.Backend();
  ASSERT_TRUE(backend.Messages().empty());
  const auto is_readout = [](const platform::TEdit* time, const platform::TEdit* ms) {
    const std::string time_text = time->Text();
    const std::string ms_text = ms->Text();
    return time_text.size() == 8 && time_text.starts_with("00") && !ms_text.empty() &&
           std::all_of(ms_text.begin(), ms_text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };

  Form1->Button3->Click();  // Scan Lines
  EXPECT_TRUE(is_readout(Form1->EditTimeMatrix, Form1->EditMatrixMS));
  EXPECT_EQ(Form1->EditTimeCanvas->Text(), "0");
  EXPECT_EQ(Form1->EditCanvasMs->Text(), "0");
  EXPECT_EQ(backend.Repaints(), 3);
  const platform::Dib8& surface = Form1->Image1->Picture()->Graphic()->Surface();
  EXPECT_EQ(surface.Width(), test_support::kImage.area.width);
  EXPECT_EQ(surface.Height(), test_support::kImage.area.height);
  EXPECT_TRUE(std::all_of(surface.Row(0), surface.Row(0) + surface.Width(),
                          [](std::uint8_t b) { return b == kBlueIndex; }));

  // Typed text in the other benchmark's fields stays.
  Form1->EditTimeMatrix->SetText("typed");
  Form1->EditMatrixMS->SetText("typed too");
  Form1->Button9->Click();  // Canvas.Pixels
  EXPECT_TRUE(is_readout(Form1->EditTimeCanvas, Form1->EditCanvasMs));
  EXPECT_EQ(Form1->EditTimeMatrix->Text(), "typed");
  EXPECT_EQ(Form1->EditMatrixMS->Text(), "typed too");
  EXPECT_EQ(backend.Repaints(), 6);
  EXPECT_TRUE(backend.Messages().empty());
}

}  // namespace
}  // namespace bench
