// The real program on an X server, driven as a person would: the fixture every suite that runs
// the program uses (end-to-end flows, faults and odd input, window managers). It starts the
// program with any environment, arguments, argv[0], standard streams and resource limits, on a
// private server of its own or on one the test runs; finds the main window whether or not a
// window manager framed it; clicks controls of the designed layout scaled to the density in
// force; reads fields out through the clipboard; and reads the image back from the screen.
// Every wait has a deadline.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/deadline.h"
#include "tests/support/designed_layout.h"
#include "tests/support/geometry.h"
#include "tests/support/private_x_server.h"
#include "tests/support/x_session.h"

namespace test_support {

// The program as built, and a build of it whose every colour-table write fails.
inline constexpr char kProgram[] = RGB_TEST_PROGRAM;
inline constexpr char kTableFaultProgram[] = RGB_TEST_TABLE_FAULT_PROGRAM;
// The error box is titled with the application's title: the executable's name.
inline constexpr std::string_view kTableFaultBoxTitle = "rgb-test-table-fault";

// What a field holds at most, in characters.
inline constexpr std::size_t kFieldMaxLength = 32767;

// Whether `text` is well-formed UTF-8 (no stray, truncated or overlong sequences, no
// surrogates, nothing past U+10FFFF).
bool IsWellFormedUtf8(std::string_view text);
std::size_t CountCharacters(std::string_view well_formed);

// Success when `text` is exactly one line, prefixed with the program's name, that contains
// `word` (case-insensitive).
::testing::AssertionResult IsOneLineNaming(const std::string& text, std::string_view word);

// Success for the time text a run writes under the C locale: "00:mm:ss".
::testing::AssertionResult IsCLocaleTimeText(const std::string& text);

struct Start {
  std::string program = kProgram;
  std::vector<std::string> arguments{};
  // On top of DISPLAY (the fixture's server) and LC_ALL=C, which an entry here may override or
  // remove.
  std::map<std::string, std::optional<std::string>> environment{};
  // Xft.dpi as the resource's text, set on the server before the start; std::nullopt leaves
  // the resources as they are.
  std::optional<std::string> xft_dpi{};
  // The name the program sees as argv[0]; its path when unset.
  std::optional<std::string> argv0{};
  // Standard input reads /dev/null, output is the test's own, error is kept in memory
  // (program_->StandardError()) unless chosen otherwise.
  Stream input = Stream::kDefault;
  Stream output = Stream::kDefault;
  Stream error = Stream::kDefault;
  std::vector<ResourceLimit> limits{};
};

// An X server that the test runs itself (e.g. with a window manager on it), by display name.
struct ExistingDisplay {
  std::string name;  // ":N"
};

class ProgramFixture : public ::testing::Test {
 protected:
  // On a private server of its own with `screen`.
  explicit ProgramFixture(ScreenSpec screen = {});
  // On a server the test runs; Server() is then not available.
  explicit ProgramFixture(ExistingDisplay display);

  // The fixture's own server (to kill it, for instance); throws on an existing display.
  PrivateXServer& Server();
  const std::string& DisplayName() const { return display_name_; }

  // Starts the program; MainWindow() waits for its window.
  void Launch(const Start& start = {});
  // The main window (the program's own, inside any frame) once it is viewable and the visible
  // part of its image, laid out for `dpi`, shows white. Throws when that does not happen
  // within `limit`.
  Window MainWindow(int dpi = kDesignDpi, milliseconds limit = kDeadline);
  // The window manager's frame around the main window, or the window itself without one.
  Window Frame();
  // Waits for the error box titled `title`, presses Return in it and waits until it is gone;
  // throws when it does not show or stay gone within the deadline.
  void DismissErrorBox(std::string_view title = kTableFaultBoxTitle);

  // The main window's client area and a control's area in root coordinates.
  Rect Client();
  Rect OnScreen(Rect control) { return Offset(Scaled(control, dpi_), Client()); }
  Rect OnScreen(const DesignedControl& control) { return OnScreen(control.area); }

  void Click(const DesignedControl& control);
  // The field's text, read as a person would (click, Ctrl+A, Ctrl+C); the read is a round trip
  // through the program's loop, so all input before it has been handled when it returns.
  std::string Read(const DesignedControl& field, milliseconds limit = kDeadline);
  // Replaces the field's text as a person would: click into it, select all, type.
  void Type(const DesignedControl& field, std::string_view text);
  // The first point of the image's visible part that does not show `colour`.
  std::optional<Point> ImagePixelNot(Rgb colour);
  // Waits until the visible part of the image shows `colour` everywhere.
  ::testing::AssertionResult ImageTurns(Rgb colour, milliseconds limit = kDeadline);
  // Runs the benchmark of `button` and checks the time text it writes into `field`.
  void ExpectRunWrites(const DesignedControl& button, const DesignedControl& field);
  // Closes the window as the window manager would and expects exit code 0 and silence.
  void ExpectCloseEndsCleanly();

  std::unique_ptr<PrivateXServer> own_server_;
  std::string display_name_;
  XSession session_;
  std::unique_ptr<ChildProcess> program_;
  Window window_ = 0;
  int dpi_ = kDesignDpi;
};

// Everything runs some fifty times slower under valgrind's memcheck.
inline constexpr milliseconds kMemcheckDeadline{180000};

// The program under valgrind's memcheck, with the suppressions of tests/sanitizers/memcheck.supp
// (only what is not ours): a definite leak or any error makes it exit 99.
Start UnderMemcheck(std::map<std::string, std::optional<std::string>> environment = {});

// The program under valgrind's callgrind, counting only while `function` (a callgrind pattern,
// such as "TForm1::PointFillingOfCanvas*") runs, into the profile `profile`.
Start UnderCallgrind(const std::string& profile, const std::string& function);

// The end of a run under valgrind's memcheck: writes memcheck's summary lines to the test's
// output, so that a run documents what it saw, and expects exit code 0 and no error.
void ExpectCleanMemcheckExit(const std::optional<ExitStatus>& status, const std::string& report);

}  // namespace test_support
