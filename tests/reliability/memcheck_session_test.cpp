// A scripted session of the real program under valgrind's memcheck: start, each benchmark a
// few times, typing, Tab, Exit. It passes when memcheck finds no error and no block definitely
// lost, outside the suppressions of tests/sanitizers/memcheck.supp (which hold only what
// fontconfig keeps until the process ends, for FLTK's fonts and the program's own). Everything
// runs some fifty times slower under memcheck, hence the long limits.
#include <X11/keysym.h>

#include "tests/support/program_fixture.h"

namespace reliability {
namespace {

using namespace test_support;

class MemcheckSession : public ProgramFixture {};

TEST_F(MemcheckSession, FindsNoErrorAndNoLeakOfOurs) {
  Launch(UnderMemcheck());
  MainWindow(96, kMemcheckDeadline);
  session_.Focus(window_);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round + 1));
    Click(kCanvasPixelsButton);
    EXPECT_TRUE(IsCLocaleTimeText(Read(kEditTimeCanvas, kMemcheckDeadline)));
    Click(kScanLinesButton);
    EXPECT_TRUE(IsCLocaleTimeText(Read(kEditTimeMatrix, kMemcheckDeadline)));
  }
  // Typing into a field, then Tab through the controls from there.
  session_.ClickIn(window_, Centre(kEditCanvasMs.area));
  session_.PressKey(XK_a, {XK_Control_L});
  session_.TypeText("typed by the session");
  for (int stop = 0; stop < 8; ++stop) session_.PressKey(XK_Tab);
  EXPECT_EQ(Read(kEditCanvasMs, kMemcheckDeadline), "typed by the session");
  Click(kExitButton);

  const std::optional<ExitStatus> status = program_->WaitForExit(kMemcheckDeadline);
  ExpectCleanMemcheckExit(status, program_->StandardError());
}

}  // namespace
}  // namespace reliability
