// The real program on a private X server, for the tests of faults and odd input: the window's
// layout, a fixture that starts the program with any environment, arguments or screen, and
// the checks those tests share.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/child_process.h"
#include "tests/e2e/layout_geometry.h"
#include "tests/e2e/x_server.h"
#include "tests/e2e/x_session.h"

namespace e2e::reliability {

inline constexpr char kProgram[] = RGB_E2E_PROGRAM;
inline constexpr char kTableFaultProgram[] = RGB_E2E_TABLE_FAULT_PROGRAM;
inline constexpr std::string_view kTitle = "Red-Green-Blue Test";
inline constexpr Rgb kFormGrey{240, 240, 240};
inline constexpr Rgb kBlue{0, 0, 255};

// The window's layout at 96 dpi, client coordinates.
inline constexpr Rect kImage{128, 8, 569, 329};
inline constexpr Rect kCanvasPixelsButton{8, 16, 113, 33};
inline constexpr Rect kScanLinesButton{8, 160, 113, 33};
inline constexpr Rect kExitButton{8, 288, 113, 33};

struct Field {
  const char* name;
  Rect area;
};
inline constexpr Field kEditTimeCanvas{"EditTimeCanvas", {8, 80, 73, 21}};
inline constexpr Field kEditCanvasMs{"EditCanvasMs", {8, 112, 49, 21}};
inline constexpr Field kEditTimeMatrix{"EditTimeMatrix", {8, 224, 73, 21}};
inline constexpr Field kEditMatrixMS{"EditMatrixMS", {8, 256, 49, 21}};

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
  const char* program = kProgram;
  std::vector<std::string> arguments{};
  // On top of DISPLAY (the test's server) and LC_ALL=C, which an entry here may override or
  // remove.
  std::map<std::string, std::optional<std::string>> environment{};
  // Xft.dpi as the resource's text; std::nullopt leaves the resource unset.
  std::optional<std::string> xft_dpi{};
};

class ProgramFixture : public ::testing::Test {
 protected:
  explicit ProgramFixture(ScreenSpec screen = {});

  // Starts the program; MainWindow() waits for its window.
  void Launch(const Start& start = {});
  // The main window once it is viewable and the visible part of its image, laid out for
  // `dpi`, shows white. Throws when that does not happen within `limit`.
  Window MainWindow(int dpi = 96, milliseconds limit = kDeadline);

  Rect Client();
  Rect OnScreen(Rect control) { return Offset(Scaled(control, dpi_), Client()); }

  void Click(Rect control);
  // The field's text, read as a person would (click, Ctrl+A, Ctrl+C); the read is a round trip
  // through the program's loop, so all input before it has been handled when it returns.
  std::string Read(const Field& field, milliseconds limit = kDeadline);
  // The first point of the image's visible part that does not show `colour`.
  std::optional<Point> ImagePixelNot(Rgb colour);
  // Waits until the visible part of the image shows `colour` everywhere.
  ::testing::AssertionResult ImageTurns(Rgb colour, milliseconds limit = kDeadline);
  // Runs the benchmark of `button` and checks the time text it writes into `field`.
  void ExpectRunWrites(Rect button, const Field& field);
  // Closes the window as the window manager would and expects exit code 0 and silence.
  void ExpectCloseEndsCleanly();

  XServer server_;
  XSession session_;
  std::unique_ptr<ChildProcess> program_;
  Window window_ = 0;
  int dpi_ = 96;
};

}  // namespace e2e::reliability
