#include "platform/fltk/x_display.h"

#include <FL/x.H>
#include <errno.h>
#include <unistd.h>

#include <cassert>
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

// Asks the server for the atoms the toolkit interns one by one while it opens the display, all
// in one round trip; Xlib keeps them, so the toolkit's own requests are answered from there.
// Saves some forty round trips at start-up.
void PreinternToolkitAtoms(Display* display) {
  // What FLTK 1.3 interns in fl_open_display and when it first shows a window. A name missing
  // here costs only its own round trip later; an extra one costs nothing.
  static const char* const kNames[] = {"WM_DELETE_WINDOW",
                                       "WM_PROTOCOLS",
                                       "_MOTIF_WM_HINTS",
                                       "TARGETS",
                                       "CLIPBOARD",
                                       "TIMESTAMP",
                                       "PRIMARY_TIMESTAMP",
                                       "CLIPBOARD_TIMESTAMP",
                                       "XdndAware",
                                       "XdndSelection",
                                       "XdndEnter",
                                       "XdndTypeList",
                                       "XdndPosition",
                                       "XdndLeave",
                                       "XdndDrop",
                                       "XdndStatus",
                                       "XdndActionCopy",
                                       "XdndFinished",
                                       "text/uri-list",
                                       "text/plain;charset=UTF-8",
                                       "text/plain;charset=utf-8",
                                       "text/plain",
                                       "TEXT",
                                       "COMPOUND_TEXT",
                                       "UTF8_STRING",
                                       "image/bmp",
                                       "image/png",
                                       "INCR",
                                       "_NET_WM_PID",
                                       "_NET_WM_NAME",
                                       "_NET_WM_ICON_NAME",
                                       "_NET_SUPPORTING_WM_CHECK",
                                       "_NET_WM_STATE",
                                       "_NET_WM_STATE_FULLSCREEN",
                                       "_NET_WM_FULLSCREEN_MONITORS",
                                       "_NET_WORKAREA",
                                       "_NET_WM_ICON",
                                       "_NET_ACTIVE_WINDOW",
                                       "WM_LOCALE_NAME"};
  constexpr int kCount = static_cast<int>(sizeof kNames / sizeof kNames[0]);
  Atom atoms[kCount];
  XInternAtoms(display, const_cast<char**>(kNames), kCount, False, atoms);
}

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

void OpenToolkitDisplay(Display* display) {
  assert(fl_display == nullptr);
  PreinternToolkitAtoms(display);
  fl_open_display(display);
  // The toolkit installs its handlers while opening; ours go over them.
  InstallXErrorHandlers();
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
