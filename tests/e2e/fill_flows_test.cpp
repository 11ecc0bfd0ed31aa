// The timed fills of the real program, used as a person would: clicks on the benchmark buttons,
// the image read back from the screen, and the result fields read out through the clipboard.
//
// Sections: layout and colour tables; the fixture; a run from a fresh start; typed text and
// alternating runs; a click during a run; the failed colour-table write.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program_fixture.h"
#include "tests/support/text_patterns.h"

namespace e2e {
namespace {

using namespace test_support;

// The click-during-a-run test watches the screen from a second connection on a thread of its
// own; Xlib must know about threads before its first call in the process. (Xlib.h comes in
// through the fixture's header, after gtest, whose names its macros would otherwise break.)
const bool xlib_threads_initialised = XInitThreads() != 0;

// Room for the window at 300 dpi, where it is about 2200 x 1170 pixels.
constexpr ScreenSpec kScreen{.width = 3200, .height = 1600};

using Table = std::array<Rgb, 256>;

struct PassColours {
  Rgb red;
  Rgb green;
  Rgb blue;
};

struct Benchmark {
  const char* name;
  DesignedControl button;
  DesignedControl time;
  DesignedControl ms;
  // What the three passes show on screen, given the bitmap's colour table.
  PassColours (*passes)(const Table&);
};

// The table colour with the least squared RGB distance to `colour`, the lowest index on a tie.
Rgb Nearest(const Table& table, Rgb colour) {
  const auto distance = [&](Rgb entry) {
    const int red = entry.red - colour.red;
    const int green = entry.green - colour.green;
    const int blue = entry.blue - colour.blue;
    return red * red + green * green + blue * blue;
  };
  Rgb best = table[0];
  for (const Rgb& entry : table) {
    if (distance(entry) < distance(best)) best = entry;
  }
  return best;
}

// Per pixel through the canvas: red 255, green 128 and blue 255, each stored as the nearest
// colour the table holds.
PassColours CanvasPixelsPasses(const Table& table) {
  return {Nearest(table, {255, 0, 0}), Nearest(table, {0, 128, 0}), Nearest(table, {0, 0, 255})};
}

// Per row: the indices 5, 24 and 180, whatever colours the table gives them.
PassColours ScanLinesPasses(const Table& table) { return {table[5], table[24], table[180]}; }

constexpr Benchmark kCanvasPixels{"CanvasPixels", kCanvasPixelsButton, kEditTimeCanvas,
                                  kEditCanvasMs, CanvasPixelsPasses};
constexpr Benchmark kScanLines{"ScanLines", kScanLinesButton, kEditTimeMatrix, kEditMatrixMS,
                               ScanLinesPasses};

void PrintTo(const Benchmark& benchmark, std::ostream* out) { *out << benchmark.name; }

const Benchmark& Other(const Benchmark& benchmark) {
  return std::string_view(benchmark.name) == kCanvasPixels.name ? kScanLines : kCanvasPixels;
}

// The program's own table: a 6 x 6 x 6 cube in steps of 51, red fastest, then blue slowest;
// the 40 entries after it white.
Table CubeTable() {
  Table table;
  table.fill({255, 255, 255});
  for (int k = 0; k < 216; ++k) {
    table[k] = {static_cast<std::uint8_t>(51 * (k % 6)),
                static_cast<std::uint8_t>(51 * (k / 6 % 6)),
                static_cast<std::uint8_t>(51 * (k / 36))};
  }
  return table;
}

// The default table of a new 8-bit bitmap, which stays when the program's own table cannot be
// written: index bits rrrgggbb, each channel in even steps from 0 to 255, rounded.
Table HalftoneTable() {
  const auto level = [](int step, int steps) {
    return static_cast<std::uint8_t>(std::lround(step * 255.0 / (steps - 1)));
  };
  Table table;
  for (int i = 0; i < 256; ++i) {
    table[i] = {level(i >> 5, 8), level((i >> 2) & 7, 8), level(i & 3, 4)};
  }
  return table;
}

struct Readout {
  std::string time;
  std::string ms;
};

std::ostream& operator<<(std::ostream& out, const Readout& readout) {
  return out << "\"" << readout.time << "\" / \"" << readout.ms << "\" ms";
}

// A readout a run has just written. With the C locale the time text is "00" and then
// ":mm:ss"; the milliseconds are a whole number in plain decimal, not negative (which only a
// run across midnight would give).
// Both tell the same duration: the milliseconds never read below the whole milliseconds the
// time text was formatted from, and only exceed them past two and a half minutes.
void ExpectFresh(const Readout& readout) {
  static const TextPattern kAnyTimeText("^00.{6}$");
  static const TextPattern kCLocaleTimeText("^00:([0-5][0-9]):([0-5][0-9])$");
  static const TextPattern kWholeNumber("^-?(0|[1-9][0-9]*)$");
  EXPECT_TRUE(kAnyTimeText.Matches(readout.time)) << readout;
  const std::optional<std::vector<std::string>> time = kCLocaleTimeText.MatchGroups(readout.time);
  EXPECT_TRUE(time.has_value()) << readout;
  const bool ms_shaped = kWholeNumber.Matches(readout.ms);
  EXPECT_TRUE(ms_shaped) << readout;
  if (!time || !ms_shaped) return;
  const long ms = std::stol(readout.ms);
  EXPECT_GE(ms, 0) << readout;
  const long seconds = std::stol((*time)[1]) * 60 + std::stol((*time)[2]);
  EXPECT_EQ(seconds, ms / 1000) << "the two fields disagree: " << readout;
}

// Watches one screen point from a connection of its own while the test drives the program,
// and keeps every colour the point showed, in order, each change once.
class PointWatch {
 public:
  // Returns once the watch has its connection and has seen the point once, so that nothing
  // the test does afterwards can happen before it looks; on a loaded machine the thread may
  // otherwise not have started by then.
  PointWatch(const std::string& display_name, Point point)
      : thread_([this, display_name, point](std::stop_token stop) {
          try {
            XSession eye(display_name);
            while (!stop.stop_requested()) {
              const Rgb colour = eye.PixelAt(point);
              if (colours_.empty() || !(colours_.back() == colour)) colours_.push_back(colour);
              watching_ = true;
              std::this_thread::sleep_for(milliseconds(1));
            }
          } catch (const std::exception& error) {
            failure_ = error.what();
          }
          ended_ = true;
        }) {
    if (!PollUntil(kDeadline, [this] { return watching_ || ended_; })) {
      throw std::runtime_error("the watch never looked at the screen");
    }
  }

  // Stops watching and returns the colours seen; throws if the watch itself failed.
  std::vector<Rgb> Stop() {
    thread_.request_stop();
    thread_.join();
    if (!failure_.empty()) throw std::runtime_error("watching the screen: " + failure_);
    return colours_;
  }

 private:
  std::vector<Rgb> colours_;
  std::string failure_;
  std::atomic<bool> watching_ = false;
  std::atomic<bool> ended_ = false;
  std::jthread thread_;  // last, so it starts after and stops before the members it fills
};

std::string Describe(const std::vector<Rgb>& colours) {
  std::ostringstream text;
  for (const Rgb& colour : colours) text << colour << " ";
  return text.str();
}

// True when `seen` is `expected` with some entries left out, in the same order.
bool IsInOrderWithin(const std::vector<Rgb>& seen, const std::vector<Rgb>& expected) {
  auto next = expected.begin();
  for (const Rgb& colour : seen) {
    while (next != expected.end() && !(*next == colour)) ++next;
    if (next == expected.end()) return false;
    ++next;
  }
  return true;
}

class FillFlows : public ProgramFixture {
 protected:
  FillFlows() : ProgramFixture(kScreen) {}

  // Starts `program` with the C locale's time format, at `dpi` through Xft.dpi, and returns
  // once its main window shows the white image (after the error box for the table fault).
  void Start(const char* program = kProgram, int dpi = 96) {
    ASSERT_TRUE(xlib_threads_initialised);
    Launch({.program = program, .xft_dpi = std::to_string(dpi)});
    if (program == kTableFaultProgram) DismissErrorBox();
    MainWindow(dpi);
    session_.Focus(window_);
  }

  Rect ImageOnScreen() { return OnScreen(kImage); }

  // The first pixel of the whole image that shows another colour than `colour`, with that
  // colour.
  std::optional<std::pair<Point, Rgb>> FindPixelNot(Rgb colour) {
    const Rect image = ImageOnScreen();
    const Screenshot shot = session_.Capture(image);
    if (!(shot.Area() == image)) throw std::runtime_error("the image is not all on screen");
    const std::optional<Point> point = shot.FindPixelNot(image, colour);
    if (!point) return std::nullopt;
    return std::pair{*point, shot.At(*point)};
  }

  void ExpectImageShows(Rgb colour) {
    const auto odd = FindPixelNot(colour);
    if (!odd) return;
    ADD_FAILURE() << "the image should show " << colour << " everywhere, but " << odd->first
                  << " shows " << odd->second;
  }

  // The text of `field`; the read is a round trip through the program's loop, so everything
  // queued before it has been handled when it returns. The limit allows for the long runs at
  // high density.
  std::string Read(const DesignedControl& field) {
    return ProgramFixture::Read(field, milliseconds(120000));
  }

  Readout Read(const Benchmark& benchmark) { return {Read(benchmark.time), Read(benchmark.ms)}; }

  // Escape is no way out: the program keeps running and the fields keep their texts.
  void ExpectEscapeIgnored(const Benchmark& benchmark) {
    const Readout before = Read(benchmark);
    session_.PressKey(XK_Escape);
    const Readout after = Read(benchmark);
    EXPECT_EQ(after.time, before.time);
    EXPECT_EQ(after.ms, before.ms);
    EXPECT_TRUE(program_->Running());
    EXPECT_TRUE(session_.Viewable(window_));
  }

  void ExpectExitEndsWithZero() {
    Click(kExitButton);
    EXPECT_EQ(program_->WaitForExit(kDeadline), (ExitStatus{.code = 0}))
        << "stderr: " << program_->StandardError();
  }
};

class FillRun : public FillFlows, public ::testing::WithParamInterface<Benchmark> {};

TEST_P(FillRun, EndsBlueWritesOnlyItsOwnFieldsAndEscapeLeavesItRunning) {
  const Benchmark& benchmark = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start());

  Click(benchmark.button);
  const Readout readout = Read(benchmark);
  // Kept in the test report (--gtest_output=xml) as this machine's readout.
  RecordProperty("readout", readout.time + " / " + readout.ms + " ms");
  ExpectFresh(readout);
  ExpectImageShows(kBlue);
  for (const DesignedControl& field : {Other(benchmark).time, Other(benchmark).ms}) {
    SCOPED_TRACE(field.name);
    EXPECT_EQ(Read(field), "0");
  }

  ExpectEscapeIgnored(benchmark);
  ExpectExitEndsWithZero();
  EXPECT_EQ(program_->StandardError(), "");
}

INSTANTIATE_TEST_SUITE_P(Buttons, FillRun, ::testing::Values(kCanvasPixels, kScanLines),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FillFlows, TypedTextStaysUntilItsOwnBenchmarkRunsAgain) {
  ASSERT_NO_FATAL_FAILURE(Start());
  for (const Benchmark* benchmark : {&kCanvasPixels, &kScanLines}) {
    Type(benchmark->time, "typed-" + std::string(benchmark->time.name));
    Type(benchmark->ms, "typed-" + std::string(benchmark->ms.name));
  }

  // Each run overwrites its own two fields and leaves the other two as they were, whether the
  // user typed them or a run wrote them; the user types over a run's result in between.
  Readout last_scan_lines{"typed-EditTimeMatrix", "typed-EditMatrixMS"};
  Readout last_canvas_pixels{"typed-EditTimeCanvas", "typed-EditCanvasMs"};
  struct Step {
    const Benchmark& benchmark;
    Readout& own;
    const Readout& other;
    std::optional<Readout> typed_afterwards;
  };
  const Step kSteps[] = {
      {kCanvasPixels, last_canvas_pixels, last_scan_lines, Readout{"typed-again", "typed-ms"}},
      {kScanLines, last_scan_lines, last_canvas_pixels, std::nullopt},
      {kCanvasPixels, last_canvas_pixels, last_scan_lines, std::nullopt},
  };
  int step_number = 0;
  for (const Step& step : kSteps) {
    SCOPED_TRACE("step " + std::to_string(++step_number) + ", " + step.benchmark.name);
    Click(step.benchmark.button);
    step.own = Read(step.benchmark);
    ExpectFresh(step.own);
    ExpectImageShows(kBlue);
    const Readout other = Read(Other(step.benchmark));
    EXPECT_EQ(other.time, step.other.time);
    EXPECT_EQ(other.ms, step.other.ms);
    if (step.typed_afterwards) {
      Type(step.benchmark.time, step.typed_afterwards->time);
      Type(step.benchmark.ms, step.typed_afterwards->ms);
      step.own = *step.typed_afterwards;
      EXPECT_EQ(Read(step.benchmark.ms), step.typed_afterwards->ms);
    }
  }
  ExpectExitEndsWithZero();
}

// Holds the X server for the test's connection alone while it lives. The program's requests
// wait meanwhile, so a run cannot get its next pass on screen, while the test's own input and
// screen reads still go through.
class ServerHold {
 public:
  explicit ServerHold(Display* display) : display_(display) {
    XGrabServer(display_);
    XSync(display_, False);
  }
  ~ServerHold() {
    XUngrabServer(display_);
    XSync(display_, False);
  }
  ServerHold(const ServerHold&) = delete;
  ServerHold& operator=(const ServerHold&) = delete;

 private:
  Display* display_;
};

struct ProgramCase {
  const char* name;
  const char* program;
  Table (*table)();  // the colour table its bitmap ends up with
};

const ProgramCase kProgramCases[] = {
    {"OwnTable", kProgram, CubeTable},
    // The default table gives the two benchmarks' last passes different colours, so the
    // image's final colour names the run that painted last.
    {"DefaultTableAfterFailedWrite", kTableFaultProgram, HalftoneTable},
};

void PrintTo(const ProgramCase& program, std::ostream* out) { *out << program.name; }

class ClickDuringARun : public FillFlows, public ::testing::WithParamInterface<ProgramCase> {
 protected:
  // Clicks Canvas.Pixels and returns a hold taken while that run has its first or second pass
  // on screen, so it cannot have ended; nullptr when the run got past them unseen.
  std::unique_ptr<ServerHold> CatchCanvasPixelsRun(Point watched, const PassColours& canvas) {
    const auto midway = [&](Rgb colour) { return colour == canvas.red || colour == canvas.green; };
    Click(kCanvasPixels.button);
    // A millisecond between looks: a pass at this size stays on screen for a few, and the
    // hold must come before the last pass. The limit is a deadline only; a run missed here is
    // simply tried again.
    std::unique_ptr<ServerHold> hold;
    const bool seen_midway = PollUntil(
        milliseconds(5000),
        [&] {
          if (!midway(session_.PixelAt(watched))) return false;
          hold = std::make_unique<ServerHold>(session_.Raw());
          return true;
        },
        milliseconds(1));
    if (!seen_midway || !midway(session_.PixelAt(watched))) return nullptr;
    return hold;
  }
};

TEST_P(ClickDuringARun, IsCarriedOutAfterIt) {
  // At 300 dpi the image is about 1780 x 1030 pixels, which gives a run time to be caught.
  ASSERT_NO_FATAL_FAILURE(Start(GetParam().program, 300));
  const Table table = GetParam().table();
  const PassColours canvas = kCanvasPixels.passes(table);
  const PassColours scan = kScanLines.passes(table);
  // The two greens differ, so the screen tells which benchmark painted a pass.
  ASSERT_FALSE(canvas.green == scan.green);
  const Point watched = Centre(ImageOnScreen());
  Type(kScanLines.time, "before");
  Type(kScanLines.ms, "before");

  constexpr int kAttempts = 10;
  // Declared before the hold, so that on the way out the hold ends first: the watch's own
  // connection waits while the server is held.
  std::optional<PointWatch> watch;
  std::unique_ptr<ServerHold> hold;
  Rgb before_run;
  for (int attempt = 0; attempt < kAttempts && !hold; ++attempt) {
    Type(kCanvasPixels.ms, "before");
    // The read is a round trip through the program's loop: any earlier run is over.
    ASSERT_EQ(Read(kCanvasPixels.ms), "before");
    before_run = session_.PixelAt(watched);
    if (watch) watch->Stop();
    watch.emplace(DisplayName(), watched);
    hold = CatchCanvasPixelsRun(watched, canvas);
  }
  ASSERT_TRUE(hold) << "no per-pixel run was caught before its last pass in " << kAttempts
                    << " attempts";
  // The run is stopped at a repaint, its last pass not on screen yet: the second click and an
  // Escape come during it.
  Click(kScanLines.button);
  session_.PressKey(XK_Escape);
  hold.reset();

  const Readout canvas_readout = Read(kCanvasPixels);
  const Readout scan_readout = Read(kScanLines);
  const std::vector<Rgb> seen = watch->Stop();
  {
    SCOPED_TRACE("Canvas.Pixels");
    ExpectFresh(canvas_readout);
  }
  {
    SCOPED_TRACE("Scan Lines");
    ExpectFresh(scan_readout);
  }
  // The scan-line run painted last.
  ExpectImageShows(scan.blue);
  // The per-pixel passes showed first and the scan-line passes after them, never one run's
  // pass in the middle of the other's. A short pass may go unseen, but none shows out of order.
  const std::vector<Rgb> in_order = {before_run, canvas.red, canvas.green, canvas.blue,
                                     scan.red,   scan.green, scan.blue};
  EXPECT_TRUE(IsInOrderWithin(seen, in_order)) << "seen: " << Describe(seen);
  EXPECT_FALSE(seen.empty() || !(seen.back() == scan.blue)) << "seen: " << Describe(seen);

  EXPECT_TRUE(program_->Running()) << "the Escape during the run ended the program";
  ExpectEscapeIgnored(kScanLines);
  ExpectExitEndsWithZero();
}

INSTANTIATE_TEST_SUITE_P(Programs, ClickDuringARun, ::testing::ValuesIn(kProgramCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FillFlows, AfterAFailedColourTableWriteBothRunAndShowTheDefaultTable) {
  ASSERT_NO_FATAL_FAILURE(Start(kTableFaultProgram));
  const Table table = HalftoneTable();
  // The default table has no blue index 180, so the two benchmarks end in different colours.
  struct Step {
    const Benchmark& benchmark;
    Rgb last_pass;
  };
  const Step kSteps[] = {
      {kScanLines, kScanLines.passes(table).blue},
      {kCanvasPixels, kCanvasPixels.passes(table).blue},
  };
  ASSERT_EQ(kSteps[0].last_pass, (Rgb{182, 182, 0}));
  ASSERT_EQ(kSteps[1].last_pass, kBlue);
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.benchmark.name);
    Click(step.benchmark.button);
    const Readout readout = Read(step.benchmark);
    ExpectFresh(readout);
    ExpectImageShows(step.last_pass);
  }
  EXPECT_TRUE(session_.TopLevelWindows(kTableFaultBoxTitle, Visibility::kViewable).empty())
      << "a run showed another error box";
  ExpectExitEndsWithZero();
}

}  // namespace
}  // namespace e2e
