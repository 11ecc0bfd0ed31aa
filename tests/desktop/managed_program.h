// The program fixture for runs under a window manager (or none, for comparison): the manager
// starts on the fixture's server before the program, and clicks wait until the manager has
// passed them on, so that keys pressed next cannot overtake them.
#pragma once

#include <X11/keysym.h>

#include <string>

#include "tests/support/program_fixture.h"
#include "tests/support/window_manager.h"

namespace desktop {

class ManagedProgram : public test_support::ProgramFixture {
 protected:
  explicit ManagedProgram(test_support::Manager manager)
      : manager_(manager, DisplayName()), requests_(session_.Raw()) {}

  void TearDown() override {
    if (HasFailure() && manager_.Running()) {
      std::cerr << test_support::ManagerName(manager_.Which()) << " said: " << manager_.Output()
                << '\n';
    }
  }

  void SettledClick(const test_support::DesignedControl& control) {
    Click(control);
    ASSERT_TRUE(test_support::WaitUntilPointerIsFree(session_.Raw()));
  }

  // The field's text, read as a person would: click, Ctrl+A, Ctrl+C.
  std::string SettledRead(const test_support::DesignedControl& field) {
    return session_.TextCopiedBy([&] {
      SettledClick(field);
      session_.PressKey(XK_a, {XK_Control_L});
      session_.PressKey(XK_c, {XK_Control_L});
    });
  }

  // Runs the benchmark of `button` and checks the time text it writes into `field`.
  void ExpectSettledRunWrites(const test_support::DesignedControl& button,
                              const test_support::DesignedControl& field) {
    SettledClick(button);
    EXPECT_TRUE(test_support::IsCLocaleTimeText(SettledRead(field))) << field.name;
  }

  test_support::WindowManager manager_;
  test_support::ManagerRequests requests_;
};

}  // namespace desktop
