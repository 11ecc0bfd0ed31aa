#include "platform/fltk/x_display.h"

#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace platform::fltk {
namespace {

int trapped_errors = 0;
int trap_depth = 0;

int OnXError(Display*, XErrorEvent*) {
  // A request that failed changes nothing the program relies on; callers that care trap it.
  if (trap_depth > 0) ++trapped_errors;
  return 0;
}

int OnXIOError(Display*) { Abandon("lost the connection to the X display"); }

}  // namespace

void Abandon(const char* reason) {
  // Straight to _exit: exit handlers would talk to a display that is gone.
  char line[512];
  const int length =
      std::snprintf(line, sizeof line, "%s: %s\n", program_invocation_short_name, reason);
  if (length > 0) {
    [[maybe_unused]] const ssize_t written = write(
        STDERR_FILENO, line, static_cast<size_t>(length) < sizeof line ? length : sizeof line - 1);
  }
  _exit(1);
}

void InstallXErrorHandlers() {
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXIOError);
}

XErrorTrap::XErrorTrap(Display* display) : display_(display), previous_errors_(trapped_errors) {
  ++trap_depth;
}

XErrorTrap::~XErrorTrap() { --trap_depth; }

bool XErrorTrap::Failed() {
  XSync(display_, False);
  return trapped_errors != previous_errors_;
}

}  // namespace platform::fltk
