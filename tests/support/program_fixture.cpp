/*
 * Drives a program through its X window and judges what it writes and shows. Launch starts the
 * process on the fixture's display; MainWindow then stores the window and the density from which
 * clicks, field reads and image checks work out their screen positions, so it has to run before
 * them. Helpers that cannot reach the state they need throw, while checks of a result return or
 * record a test assertion. The free functions at the end build valgrind starts for Launch and
 * judge memcheck's report.
 */
#include "tests/support/program_fixture.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "tests/support/text_patterns.h"

namespace test_support {

namespace {

// The length of the well-formed character at the start of `text`, or 0.
std::size_t WellFormedLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const auto continuation = [&](std::size_t i, unsigned char low = 0x80,
                                unsigned char high = 0xBF) {
    // The bound is tested first, so a sequence cut off by the end of the text fails here instead
    // of being read past it.
    return i < text.size() && byte(i) >= low && byte(i) <= high;
  };
  // Read without a bound check: the caller must not pass an empty text.
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 are left out because they could only encode values below 0x80, which one byte
  // holds. A stray continuation byte as lead matches no range and ends at 0.
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    // After 0xE0 a second byte below 0xA0 would be overlong; after 0xED one above 0x9F would be a
    // surrogate. ED A0 80, for U+D800, therefore gives 0.
    const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
    return continuation(1, low, high) && continuation(2) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    // The same for four bytes: F0 followed by less than 0x90 is overlong, and F4 90 80 80 would be
    // U+110000, one past the last code point.
    const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
    return continuation(1, low, high) && continuation(2) && continuation(3) ? 4 : 0;
  }
  return 0;
}

}  // namespace

bool IsWellFormedUtf8(std::string_view text) {
  // An empty text counts as well-formed. Each pass drops at least one byte, so the loop ends.
  while (!text.empty()) {
    const std::size_t length = WellFormedLength(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

std::size_t CountCharacters(std::string_view well_formed) {
  // Counts the bytes that are not continuations (10xxxxxx), one for each character: C3 A9 adds
  // one, not two.
  return static_cast<std::size_t>(std::count_if(well_formed.begin(), well_formed.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

::testing::AssertionResult IsOneLineNaming(const std::string& text, std::string_view word) {
  if (text.empty() || text.back() != '\n' || std::count(text.begin(), text.end(), '\n') != 1) {
    return ::testing::AssertionFailure() << "not exactly one line: \"" << text << "\"";
  }
  // The program's name: rgb-test, or the name of a test build of it such as
  // rgb-test-table-fault.
  if (!text.starts_with("rgb-test") || text.find(": ") == std::string::npos) {
    return ::testing::AssertionFailure() << "the line does not name the program: " << text;
  }
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower.find(word) == std::string::npos) {
    return ::testing::AssertionFailure() << "the line does not say \"" << word << "\": " << text;
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult IsCLocaleTimeText(const std::string& text) {
  // The hour is fixed at 00, so "00:05:59" passes and a run of an hour or more fails.
  static const TextPattern kShape("^00:[0-5][0-9]:[0-5][0-9]$");
  if (kShape.Matches(text)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << text << "\" is no time text of a run";
}

// Members are initialised in the order of their declaration, so the server runs before its name is
// read and the session is made. They are destroyed in reverse: program, session, server.
ProgramFixture::ProgramFixture(ScreenSpec screen)
    : own_server_(std::make_unique<PrivateXServer>(screen)),
      display_name_(own_server_->DisplayName()),
      session_(display_name_) {}

ProgramFixture::ProgramFixture(ExistingDisplay display)
    : display_name_(std::move(display.name)), session_(display_name_) {}

PrivateXServer& ProgramFixture::Server() {
  if (!own_server_) throw std::logic_error("the test runs the X server, not the fixture");
  return *own_server_;
}

void ProgramFixture::Launch(const Start& start) {
  if (start.xft_dpi) session_.SetResources("Xft.dpi:\t" + *start.xft_dpi + "\n");
  LaunchSpec launch{.program = start.program,
                    .arguments = start.arguments,
                    .environment = {{"DISPLAY", display_name_}, {"LC_ALL", "C"}},
                    .argv0 = start.argv0,
                    .input = start.input,
                    .output = start.output,
                    .error = start.error,
                    .limits = start.limits};
  // Assigning, unlike insert(), lets an entry of the start replace DISPLAY or LC_ALL.
  for (const auto& [name, value] : start.environment) launch.environment[name] = value;
  program_ = std::make_unique<ChildProcess>(launch);
}

Window ProgramFixture::MainWindow(int dpi, milliseconds limit) {
  // Set before the wait for white, which places the image by dpi_ and window_.
  dpi_ = dpi;
  const std::optional<Window> window = session_.WaitForWindow(kMainTitle, limit);
  if (!window) throw std::runtime_error("no main window; stderr: " + program_->StandardError());
  window_ = *window;
  const ::testing::AssertionResult white = ImageTurns(kWhite, limit);
  if (!white) throw std::runtime_error(white.message());
  return window_;
}

Window ProgramFixture::Frame() {
  const std::optional<Window> frame = session_.FrameOf(window_);
  if (!frame) throw std::runtime_error("the window is gone");
  return *frame;
}

void ProgramFixture::DismissErrorBox(std::string_view title) {
  const std::optional<Window> box = session_.WaitForWindow(title);
  if (!box) {
    throw std::runtime_error("no error box \"" + std::string(title) +
                             "\"; stderr: " + program_->StandardError());
  }
  // The focus comes first so that Return goes to the box and not to the main window.
  session_.Focus(*box);
  session_.PressKey(XK_Return);
  if (!session_.WaitUntilGone(*box)) throw std::runtime_error("the error box stayed open");
}

Rect ProgramFixture::Client() {
  const std::optional<Rect> client = session_.ClientArea(window_);
  if (!client) throw std::runtime_error("the window is gone");
  return *client;
}

void ProgramFixture::Click(const DesignedControl& control) {
  session_.ClickIn(window_, Centre(Scaled(control.area, dpi_)));
}

std::string ProgramFixture::Read(const DesignedControl& field, milliseconds limit) {
  return session_.ReadField(window_, Centre(Scaled(field.area, dpi_)), limit);
}

void ProgramFixture::Type(const DesignedControl& field, std::string_view text) {
  session_.ClickIn(window_, Centre(Scaled(field.area, dpi_)));
  session_.PressKey(XK_a, {XK_Control_L});
  session_.TypeText(text);
}

std::optional<Point> ProgramFixture::ImagePixelNot(Rgb colour) {
  const Rect image = OnScreen(kImage);
  // Three points first: waits call this every few milliseconds, and while the image has not
  // turned yet they show it at a tiny part of the cost of reading the whole image back (for
  // the test, the X server and the kernel alike). Only the whole image decides that it has.
  const Rect screen = session_.ScreenArea();
  // Clips the image to the screen, with right and bottom exclusive: x = -20 and width 100 give
  // left 0 and right 80, so the last column probed is 79.
  const int left = std::max(image.x, 0);
  const int top = std::max(image.y, 0);
  const int right = std::min(image.x + image.width, screen.width);
  const int bottom = std::min(image.y + image.height, screen.height);
  if (right > left && bottom > top) {
    for (const Point point : {Point{(left + right) / 2, (top + bottom) / 2}, Point{left, top},
                              Point{right - 1, bottom - 1}}) {
      if (!(session_.PixelAt(point) == colour)) return point;
    }
  }
  return session_.Capture(image).FindPixelNot(image, colour);
}

::testing::AssertionResult ProgramFixture::ImageTurns(Rgb colour, milliseconds limit) {
  std::optional<Point> odd;
  // Each failed try leaves its point in `odd`, so after a timeout it holds the last one found. The
  // message reads that pixel anew, so its colour can be newer than the one that failed.
  if (PollUntil(limit, [&] { return !(odd = ImagePixelNot(colour)); })) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "the image never turned " << colour << " everywhere: " << *odd << " shows "
         << session_.PixelAt(*odd);
}

void ProgramFixture::ExpectRunWrites(const DesignedControl& button, const DesignedControl& field) {
  Click(button);
  EXPECT_TRUE(IsCLocaleTimeText(Read(field))) << field.name;
}

void ProgramFixture::ExpectCloseEndsCleanly() {
  session_.RequestClose(window_);
  EXPECT_EQ(program_->WaitForExit(kDeadline), (ExitStatus{.code = 0}));
  // Read after the exit, when the program can write no more.
  EXPECT_EQ(program_->StandardError(), "");
}

Start UnderMemcheck(std::map<std::string, std::optional<std::string>> environment) {
  // The process started is valgrind, so argv0 and limits in this Start would apply to it. The
  // program comes last because valgrind takes its own options before the program's name.
  return {.program = "valgrind",
          .arguments = {"--tool=memcheck", "--leak-check=full", "--errors-for-leak-kinds=definite",
                        "--error-exitcode=99", "--num-callers=40",
                        "--suppressions=" RGB_MEMCHECK_SUPPRESSIONS, kProgram},
          .environment = std::move(environment)};
}

Start UnderCallgrind(const std::string& profile, const std::string& function) {
  return {.program = "valgrind",
          .arguments = {"--tool=callgrind", "--callgrind-out-file=" + profile,
                        "--collect-atstart=no", "--toggle-collect=" + function, kProgram}};
}

void ExpectCleanMemcheckExit(const std::optional<ExitStatus>& status, const std::string& report) {
  static const TextPattern kSummary(
      "(ERROR SUMMARY:[^\\n]*|definitely lost:[^\\n]*|indirectly lost:[^\\n]*|"
      "possibly lost:[^\\n]*|suppressed:[^\\n]*|All heap blocks were freed[^\\n]*)");
  // Element 0 is the whole match, which starts at the summary's wording and so leaves out the
  // prefix valgrind puts before each line.
  for (const std::vector<std::string>& line : kSummary.AllMatches(report)) {
    std::cout << "memcheck: " << line[0] << "\n";
  }
  // Without a status there is nothing to dereference below, so the check stops here.
  if (!status) {
    ADD_FAILURE() << "the program did not end";
    return;
  }
  EXPECT_EQ(*status, (ExitStatus{.code = 0})) << report;
  // Also fails when the report is empty or cut short, which an exit code of 0 alone would not
  // show.
  EXPECT_NE(report.find("ERROR SUMMARY: 0 errors"), std::string::npos) << report;
}

}  // namespace test_support
