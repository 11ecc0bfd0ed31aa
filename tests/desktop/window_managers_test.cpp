// The program under real window managers (openbox and icewm) and without one: where its frame
// goes, the close box and Alt+F4, and whether iconifying, covering and running while covered
// leave exactly the image they should, with the keyboard focus where the user left it.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/desktop/desktop_checks.h"
#include "tests/desktop/managed_program.h"

namespace desktop {
namespace {

using namespace test_support;

class UnderManager : public ManagedProgram, public ::testing::WithParamInterface<Manager> {
 protected:
  UnderManager() : ManagedProgram(GetParam()) {}

  // Launches the program and waits for its window with the white image.
  void Open() {
    Launch();
    MainWindow();
    // Without a manager nobody gives the window the keyboard; the test does, as a manager's
    // click-to-focus would.
    if (!manager_.Running()) session_.Focus(window_);
  }

  // Puts the keyboard focus into EditTimeCanvas, its text selected, and returns once the
  // program has drawn that: the copy it makes comes after.
  void FocusEditTimeCanvas() {
    SettledClick(kEditTimeCanvas);
    ASSERT_TRUE(KeysGiveCopy(
        session_, [&] { SelectAllAndCopy(session_); }, "0"));
  }

  // Closes the window the way a person does under this manager and expects a clean end.
  void CloseByCloseBox() {
    if (manager_.Running()) {
      requests_.Close(window_);
    } else {
      session_.RequestClose(window_);
    }
    ExpectEndedCleanly();
  }

  void ExpectEndedCleanly() {
    EXPECT_EQ(program_->WaitForExit(kDeadline), (ExitStatus{.code = 0}));
    EXPECT_EQ(program_->StandardError(), "");
  }
};

TEST_P(UnderManager, FrameSitsAtTheLayoutCornerAndCoveringOrRunningCoveredKeepsTheImage) {
  Open();
  // The layout's Left and Top are the frame's; without a frame, the client area's.
  const std::optional<Rect> frame = session_.Geometry(Frame());
  ASSERT_TRUE(frame);
  EXPECT_EQ((Point{frame->x, frame->y}), kFormPosition) << "frame " << *frame;
  if (manager_.Running()) {
    EXPECT_NE(Frame(), window_) << "the manager did not frame the window";
  }

  // Covered by another client's window and uncovered: the window shows exactly as before.
  FocusEditTimeCanvas();
  const Rect client = Client();
  const Screenshot before = session_.Capture(client);
  {
    const CoveringWindow cover(session_.Raw(), client);
    ASSERT_TRUE(PollUntil(kDeadline, [&] { return session_.PixelAt(Centre(client)) == Rgb{}; }));
  }
  EXPECT_TRUE(ShowsAgain(session_, before)) << "after being uncovered";

  // A run started from the keyboard while the window is covered: once uncovered, the image is
  // blue everywhere, the run's fields carry its time and the other benchmark's are untouched.
  // Shift+Tab from EditTimeCanvas puts the focus on Scan Lines without running it.
  session_.PressKey(XK_Tab, {XK_Shift_L});
  {
    const CoveringWindow cover(session_.Raw(), session_.ScreenArea());
    // Space runs Scan Lines; Tab moves on to EditTimeCanvas, selecting its text, and Ctrl+C
    // copies it. Once the copy arrives, the program has been through the whole run while
    // covered, and the other benchmark's field still reads "0".
    EXPECT_EQ(session_.TextCopiedBy([&] {
      session_.PressKey(XK_space);
      session_.PressKey(XK_Tab);
      session_.PressKey(XK_c, {XK_Control_L});
    }),
              "0");
  }
  EXPECT_TRUE(ImageTurns(kBlue));
  EXPECT_TRUE(IsCLocaleTimeText(SettledRead(kEditTimeMatrix)));

  CloseByCloseBox();
}

INSTANTIATE_TEST_SUITE_P(Managers, UnderManager,
                         ::testing::Values(Manager::kNone, Manager::kOpenbox, Manager::kIcewm),
                         [](const auto& info) { return std::string(ManagerName(info.param)); });

class UnderRealManager : public UnderManager {};

TEST_P(UnderRealManager, IconifyAndRestoreKeepTheImageAndTheFocusedFieldAndAltF4Ends) {
  Open();
  SettledClick(kScanLinesButton);
  ASSERT_TRUE(ImageTurns(kBlue));
  // The field takes the keyboard (its text selected) before the picture is taken.
  SettledClick(kEditCanvasMs);
  ASSERT_TRUE(KeysGiveCopy(
      session_, [&] { SelectAllAndCopy(session_); }, "0"));
  const Rect client = Client();
  const Screenshot before = session_.Capture(client);

  requests_.Iconify(window_);
  ASSERT_TRUE(PollUntil(kDeadline, [&] {
    return requests_.State(window_) == IconicState && !session_.Viewable(window_);
  })) << "not iconified";
  requests_.Activate(window_);
  ASSERT_TRUE(PollUntil(kDeadline, [&] {
    return requests_.State(window_) == NormalState && session_.Viewable(window_);
  })) << "not restored";
  EXPECT_TRUE(ShowsAgain(session_, before)) << "after the restore";

  // The keyboard comes back to the window, and within it to the field that had it: keys typed
  // without a click land there.
  ASSERT_TRUE(PollUntil(kDeadline, [&] { return requests_.KeyboardFocus() == window_; }));
  EXPECT_TRUE(KeysGiveCopy(
      session_,
      [&] {
        session_.PressKey(XK_a, {XK_Control_L});
        session_.TypeText("42");
        SelectAllAndCopy(session_);
      },
      "42"));
  EXPECT_EQ(SettledRead(kEditCanvasMs), "42");

  session_.PressKey(XK_F4, {XK_Alt_L});
  ExpectEndedCleanly();
}

INSTANTIATE_TEST_SUITE_P(Managers, UnderRealManager,
                         ::testing::Values(Manager::kOpenbox, Manager::kIcewm),
                         [](const auto& info) { return std::string(ManagerName(info.param)); });

}  // namespace
}  // namespace desktop
