// X errors are blamed on the requests that caused them: a trap counts the errors of the requests
// made while it is open, not an earlier request's error that arrives meanwhile, and each of
// nested traps sees its own.
//
// Xlib comes after gtest: X.h defines None, a name gtest uses.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
// clang-format on

#include <memory>

#include "platform/fltk/x_display.h"
#include "tests/support/private_x_server.h"

namespace {

using platform::fltk::XErrorTrap;

struct TrapConnection {
  explicit TrapConnection(const std::string& name) : display(XOpenDisplay(name.c_str())) {}
  ~TrapConnection() {
    if (display != nullptr) XCloseDisplay(display);
  }
  Display* display;
};

// A request that always fails (BadPixmap), sent without waiting for its answer.
void FailingRequest(Display* display) { XFreePixmap(display, 0x1FFFFFFF); }

// A request that succeeds.
void SucceedingRequest(Display* display) {
  XChangeProperty(display, DefaultRootWindow(display), XInternAtom(display, "RGB_TEST", False),
                  XInternAtom(display, "STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>("ok"), 2);
}

TEST(XErrorTrap, CountsOnlyTheErrorsOfTheRequestsMadeWhileItIsOpen) {
  platform::fltk::InstallXErrorHandlers();
  test_support::PrivateXServer server;
  TrapConnection connection(server.DisplayName());
  ASSERT_NE(connection.display, nullptr);
  Display* display = connection.display;

  // An earlier request's error, still on its way when the trap opens.
  FailingRequest(display);
  {
    XErrorTrap trap(display);
    SucceedingRequest(display);
    EXPECT_FALSE(trap.Failed()) << "an earlier request's error was blamed on the trap's";
  }
  {
    XErrorTrap trap(display);
    FailingRequest(display);
    EXPECT_TRUE(trap.Failed());
    EXPECT_TRUE(trap.Failed()) << "asked again";
  }
  {
    XErrorTrap outer(display);
    SucceedingRequest(display);
    {
      XErrorTrap inner(display);
      SucceedingRequest(display);
      EXPECT_FALSE(inner.Failed());
    }
    {
      XErrorTrap inner(display);
      FailingRequest(display);
      EXPECT_TRUE(inner.Failed());
    }
    EXPECT_TRUE(outer.Failed()) << "an inner trap's request is the outer one's too";
  }
  // What traps noted goes with them: a fresh one starts clean.
  XErrorTrap after(display);
  SucceedingRequest(display);
  EXPECT_FALSE(after.Failed());
}

}  // namespace
