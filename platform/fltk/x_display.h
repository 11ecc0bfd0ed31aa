// The X connection as the backend uses it: handing it to the toolkit, error trapping around
// requests that may fail, and the process-wide handlers that turn a lost connection into one
// line and an exit.
#pragma once

#include <X11/Xlib.h>

namespace platform::fltk {

// Installs the backend's X error and I/O error handlers over the toolkit's. Protocol errors
// from stray requests are ignored; a lost connection ends the process with one line.
void InstallXErrorHandlers();

// Makes `display`, which the caller opened, the toolkit's connection, with the backend's error
// handlers over the toolkit's. The toolkit keeps its connection in a global; this is the one
// place that sets it, and every other part of the backend is handed `display` instead. Once
// per process.
void OpenToolkitDisplay(Display* display);

// Counts X protocol errors while alive, so a caller can tell whether a request it made failed.
// Call Sync() before reading Failed().
class XErrorTrap {
 public:
  explicit XErrorTrap(Display* display);
  ~XErrorTrap();
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;

  bool Failed();

 private:
  Display* display_;
  int previous_errors_;
};

// Ends the process at once with `reason` on stderr, prefixed by the program's name. For faults
// after which the toolkit cannot go on (lost display, no fonts).
[[noreturn]] void Abandon(const char* reason);

}  // namespace platform::fltk
