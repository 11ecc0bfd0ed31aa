// A screen reader's session under valgrind's memcheck: the program with the session bus and the
// accessibility bus, its status on, read and driven by the client (the tree, both buttons' runs
// with their events), then Exit. It passes when memcheck finds no error and no block definitely
// lost, outside the suppressions of tests/sanitizers/memcheck.supp (only what is not ours).
#include "tests/support/accessibility_buses.h"
#include "tests/support/program_fixture.h"

namespace accessibility_tests {
namespace {

using namespace test_support;

class ScreenReaderMemcheck : public ProgramFixture {};

TEST_F(ScreenReaderMemcheck, FindsNoErrorAndNoLeakOfOurs) {
  SessionBus session_bus;
  AccessibilityBus accessibility_bus(session_bus, DisplayName());
  accessibility_bus.SetEnabled(true);
  Launch(UnderMemcheck({{"DBUS_SESSION_BUS_ADDRESS", session_bus.Address()}}));
  MainWindow(96, kMemcheckDeadline);
  const ClientRun tree = RunClient(session_bus, DisplayName(), {"tree", "rgb-test"});
  EXPECT_EQ(tree.status, (ExitStatus{.code = 0})) << tree.error;
  EXPECT_EQ(tree.records.size(), 2 + kDesignedControls.size());
  for (const char* button : {"Canvas.Pixels", "Scan Lines"}) {
    const ClientRun pressed = RunClient(session_bus, DisplayName(),
                                        {"press", "rgb-test", button, std::string(button) + " ms"});
    EXPECT_EQ(pressed.status, (ExitStatus{.code = 0})) << pressed.error;
  }
  Click(kExitButton);

  const std::optional<ExitStatus> status = program_->WaitForExit(kMemcheckDeadline);
  ExpectCleanMemcheckExit(status, program_->StandardError());
}

}  // namespace
}  // namespace accessibility_tests
