// The real program on a private X server, used as a person would: looking at the screen,
// clicking, typing, closing the window, and reading fields out through the clipboard.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "tests/support/program_fixture.h"
#include "tests/support/text_patterns.h"

namespace e2e {
namespace {

using namespace test_support;

constexpr DesignedControl kFields[] = {kEditTimeCanvas, kEditCanvasMs, kEditTimeMatrix,
                                       kEditMatrixMS};

class ProgramOnScreen : public ProgramFixture {};

struct DensityCase {
  const char* name;
  std::optional<int> xft_dpi;  // std::nullopt: the resource is not set at all
  int layout_dpi;              // the density the layout should be scaled to
  Rect image;                  // where the image is expected, client coordinates
};

constexpr DensityCase kDensityCases[] = {
    {"NoDensitySet", std::nullopt, 96, kImage.area},
    {"Dpi144", 144, 144, {192, 12, 854, 494}},
};

void PrintTo(const DensityCase& density, std::ostream* out) { *out << density.name; }

class ProgramAtDensity : public ProgramOnScreen,
                         public ::testing::WithParamInterface<DensityCase> {};

TEST_P(ProgramAtDensity, OpensTitledWithWhiteImageOnGreyFormAndZeroFields) {
  const DensityCase& density = GetParam();
  ASSERT_EQ(Scaled(kImage.area, density.layout_dpi), density.image);
  std::optional<std::string> xft_dpi;
  if (density.xft_dpi) xft_dpi = std::to_string(*density.xft_dpi);
  Launch({.xft_dpi = xft_dpi});
  const Window window = MainWindow(density.layout_dpi);

  const WindowTitles titles = session_.Titles(window);
  EXPECT_EQ(titles.wm_name, kMainTitle);
  EXPECT_EQ(titles.net_wm_name, kMainTitle);

  const Rect client = Client();
  const Rect image = Offset(density.image, client);
  const Screenshot shot =
      session_.Capture({image.x - 1, image.y - 1, image.width + 2, image.height + 2});
  EXPECT_EQ(shot.FindPixelNot(image, kWhite), std::nullopt) << "image " << image;
  // The image is exactly this big: the form shows right outside it on all four sides.
  for (const Rect& side : RingAround(image)) {
    const std::optional<Point> odd = shot.FindPixelNot(side, kFormGrey);
    EXPECT_EQ(odd, std::nullopt) << "around the image, " << side << ": "
                                 << (odd ? shot.At(*odd) : kFormGrey);
  }

  for (const DesignedControl& field : kFields) {
    SCOPED_TRACE(field.name);
    EXPECT_EQ(Read(field), "0");
  }
}

INSTANTIATE_TEST_SUITE_P(Densities, ProgramAtDensity, ::testing::ValuesIn(kDensityCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The notice's sign is wider than the six pixels between it and the line beside it, whose
// caption opens with a blank to make room. The line must leave the sign whole: the ring of the
// © is as wide as it is tall, so its right side lies one height from its left edge, inside the
// line's area, and must show there.
class NoticeAtDensity : public ProgramOnScreen, public ::testing::WithParamInterface<int> {};

// Clearly darker than the form's grey: the text's own pixels, not the edges smoothed into the
// background.
bool IsInk(Rgb colour) { return std::max({colour.red, colour.green, colour.blue}) <= 200; }

TEST_P(NoticeAtDensity, ShowsTheRightHalfOfTheCopyrightSign) {
  const int dpi = GetParam();
  Launch({.xft_dpi = std::to_string(dpi)});
  MainWindow(dpi);
  const Rect sign = OnScreen(kNoticeSign);
  const int line_left = OnScreen(kNoticeText).x;
  const Rect area{sign.x, sign.y, 2 * (line_left - sign.x), sign.height};
  const Screenshot shot = session_.Capture(area);
  const auto ink_at = [&](int x, int y) { return IsInk(shot.At({x, y})); };

  // The left edge and the height of the ring, from the part of the sign no neighbour covers.
  int left = -1;
  for (int x = sign.x; x < line_left && left < 0; ++x) {
    for (int y = area.y; y < area.y + area.height; ++y) {
      if (ink_at(x, y)) left = x;
    }
  }
  ASSERT_GE(left, 0) << "no sign in " << sign;
  int top = area.y + area.height;
  int bottom = -1;
  for (int y = area.y; y < area.y + area.height; ++y) {
    for (int x = left; x < line_left; ++x) {
      if (!ink_at(x, y)) continue;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  const int height = bottom - top + 1;
  const int right = left + height - 1;
  ASSERT_GE(right - 1, line_left) << "the ring's right side lies inside the line's area";
  ASSERT_LT(right, area.x + area.width);

  // The ring's right side, around its middle row.
  int inked_rows = 0;
  for (int y = top + height / 3; y <= bottom - height / 3; ++y) {
    if (ink_at(right - 1, y) || ink_at(right, y)) ++inked_rows;
  }
  EXPECT_EQ(inked_rows, bottom - height / 3 - (top + height / 3) + 1)
      << "the sign's right side at x " << right - 1 << "-" << right << ", rows " << top << "-"
      << bottom << ", is missing in part";
}

INSTANTIATE_TEST_SUITE_P(Densities, NoticeAtDensity, ::testing::Values(96, 144, 192),
                         [](const auto& info) { return "Dpi" + std::to_string(info.param); });

TEST_F(ProgramOnScreen, TabVisitsTheControlsInOrder) {
  Launch();
  const Window window = MainWindow();
  session_.Focus(window);
  // A marker is typed at every stop, starting at the initial focus (Exit). A field reached by
  // Tab selects its text, so the marker replaces it; buttons take no text at all.
  session_.TypeText("stop0");
  for (int stop = 1; stop <= 6; ++stop) {
    session_.PressKey(XK_Tab);
    session_.TypeText("stop" + std::to_string(stop));
  }
  const std::pair<DesignedControl, std::string> kExpected[] = {{kEditTimeCanvas, "stop3"},
                                                               {kEditTimeMatrix, "stop4"},
                                                               {kEditCanvasMs, "stop5"},
                                                               {kEditMatrixMS, "stop6"}};
  for (const auto& [field, marker] : kExpected) {
    SCOPED_TRACE(field.name);
    EXPECT_EQ(Read(field), marker);
  }
}

struct ButtonStopCase {
  const char* name;
  int tabs;                      // Tab presses from the initial focus (Exit)
  DesignedControl written[2];    // the fields Space on that stop must write
  DesignedControl untouched[2];  // the fields it must leave at "0"
};

constexpr ButtonStopCase kButtonStops[] = {
    {"CanvasPixelsSecond", 1, {kEditTimeCanvas, kEditCanvasMs}, {kEditTimeMatrix, kEditMatrixMS}},
    {"ScanLinesThird", 2, {kEditTimeMatrix, kEditMatrixMS}, {kEditTimeCanvas, kEditCanvasMs}},
};

void PrintTo(const ButtonStopCase& stop, std::ostream* out) { *out << stop.name; }

class TabToButton : public ProgramOnScreen, public ::testing::WithParamInterface<ButtonStopCase> {};

// The stops between Exit and the fields take no text; Space on them tells which button each is.
TEST_P(TabToButton, SpaceRunsThatBenchmark) {
  const ButtonStopCase& stop = GetParam();
  Launch();
  const Window window = MainWindow();
  session_.Focus(window);
  for (int tab = 0; tab < stop.tabs; ++tab) session_.PressKey(XK_Tab);
  session_.PressKey(XK_space);
  EXPECT_TRUE(IsCLocaleTimeText(Read(stop.written[0])));
  // A run can take under a millisecond, so the count may read "0" again.
  EXPECT_TRUE(TextPattern("[0-9]+").Matches(Read(stop.written[1])));
  for (const DesignedControl& field : stop.untouched) {
    SCOPED_TRACE(field.name);
    EXPECT_EQ(Read(field), "0");
  }
  EXPECT_TRUE(program_->Running());
}

INSTANTIATE_TEST_SUITE_P(Stops, TabToButton, ::testing::ValuesIn(kButtonStops),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramOnScreen, TabWrapsAroundAtBothEnds) {
  Launch();
  const Window window = MainWindow();
  session_.Focus(window);
  // Backwards from Exit, the first stop in the order, is the last one.
  session_.PressKey(XK_Tab, {XK_Shift_L});
  session_.TypeText("back");
  EXPECT_EQ(Read(kEditMatrixMS), "back");
  // Forwards from the last one (focused again by the click of the read) is Exit: Space
  // presses it.
  session_.PressKey(XK_Tab);
  session_.PressKey(XK_space);
  EXPECT_EQ(program_->WaitForExit(kDeadline), (ExitStatus{.code = 0}));
}

struct EndingCase {
  const char* name;
  std::function<void(XSession&, Window)> act;
};

const EndingCase kEndingCases[] = {
    {"ClickOnExit",
     [](XSession& session, Window window) { session.ClickIn(window, Centre(kExitButton.area)); }},
    {"CloseRequest", [](XSession& session, Window window) { session.RequestClose(window); }},
    // Exit has the focus when the window opens.
    {"SpaceOnExit",
     [](XSession& session, Window window) {
       session.Focus(window);
       session.PressKey(XK_space);
     }},
    // Return presses the focused button too, as on other desktops (the toolkit's own buttons
    // would move the focus instead).
    {"ReturnOnExit",
     [](XSession& session, Window window) {
       session.Focus(window);
       session.PressKey(XK_Return);
     }},
};

void PrintTo(const EndingCase& ending, std::ostream* out) { *out << ending.name; }

class ProgramEnding : public ProgramOnScreen, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(ProgramEnding, EndsAtOnceWithExitCodeZero) {
  Launch();
  const Window window = MainWindow();
  GetParam().act(session_, window);
  EXPECT_EQ(program_->WaitForExit(kDeadline), (ExitStatus{.code = 0}));
  // The server drops the windows of a client that has gone once it notices, not at once.
  EXPECT_TRUE(PollUntil(
      kDeadline, [&] { return session_.TopLevelWindows(kMainTitle, Visibility::kAny).empty(); }));
  EXPECT_EQ(program_->StandardError(), "");
}

INSTANTIATE_TEST_SUITE_P(Ways, ProgramEnding, ::testing::ValuesIn(kEndingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramOnScreen, EscapeLeavesTheWindowOpen) {
  Launch();
  const Window window = MainWindow();
  session_.Focus(window);
  session_.PressKey(XK_Escape);
  // Reading a field is a round trip through the program's loop, so the Escape before it has
  // been handled by the time the text comes back.
  EXPECT_EQ(Read(kEditTimeCanvas), "0");
  EXPECT_TRUE(program_->Running());
  EXPECT_TRUE(session_.Viewable(window));

  session_.RequestClose(window);
  EXPECT_EQ(program_->WaitForExit(kDeadline), (ExitStatus{.code = 0}));
}

TEST_F(ProgramOnScreen, FailedColourTableWriteShowsOneErrorBoxThenTheWindow) {
  constexpr std::string_view kBoxTitle = kTableFaultBoxTitle;
  constexpr std::string_view kBoxText =
      "---------------------------\n"
      "rgb-test-table-fault\n"
      "---------------------------\n"
      "Win32 Error.  Code: 6.\n"
      "The handle is invalid.\n"
      "---------------------------\n"
      "OK\n"
      "---------------------------\n";
  Launch({.program = kTableFaultProgram});
  const std::optional<Window> box = session_.WaitForWindow(kBoxTitle);
  ASSERT_TRUE(box) << "no error box; stderr: " << program_->StandardError();
  EXPECT_EQ(session_.TopLevelWindows(kBoxTitle, Visibility::kViewable).size(), 1u);

  session_.Focus(*box);
  EXPECT_EQ(session_.TextCopiedBy([&] { session_.PressKey(XK_c, {XK_Control_L}); }), kBoxText);

  session_.PressKey(XK_Return);
  EXPECT_TRUE(session_.WaitUntilGone(*box));
  // The default table of a new 8-bit bitmap shows index 255 as white too.
  MainWindow();
  // A field read is a round trip through the loop: a second box would have shown by now.
  EXPECT_EQ(Read(kEditTimeCanvas), "0");
  EXPECT_TRUE(session_.TopLevelWindows(kBoxTitle, Visibility::kViewable).empty());
  EXPECT_TRUE(program_->Running());
}

TEST(ProgramWithoutDisplay, SaysSoInOneLineAndExitsWithOne) {
  ChildProcess program({.program = kProgram, .environment = {{"DISPLAY", std::nullopt}}});
  EXPECT_EQ(program.WaitForExit(kDeadline), (ExitStatus{.code = 1}));
  std::string text = program.StandardError();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  EXPECT_NE(text.find("display"), std::string::npos) << text;
}

}  // namespace
}  // namespace e2e
