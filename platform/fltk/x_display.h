// The X connection as the backend uses it: handing it to the toolkit, error trapping around
// requests that may fail, and the process-wide handlers that turn a lost connection into one
// line and an exit.
//
// Xlib reports a protocol error with the serial number of the request that caused it, often long
// after the request was sent. A trap therefore counts only the errors whose serials fall among
// the requests made while it is open; an error of an earlier request that arrives meanwhile is
// not its own. The errors a trap waits for are kept with the connection they arrive on (in
// Xlib's per-display extension data), so they go when the connection closes.
#pragma once

#include <X11/Xlib.h>

namespace platform::fltk {

// Installs the backend's X error and I/O error handlers over whatever is installed (the
// toolkit's, Xlib's own) and puts those back when destroyed. Protocol errors outside a trap are
// ignored; a lost connection ends the process with one line.
class XErrorHandlers {
 public:
  XErrorHandlers();
  ~XErrorHandlers();
  XErrorHandlers(const XErrorHandlers&) = delete;
  XErrorHandlers& operator=(const XErrorHandlers&) = delete;

 private:
  XErrorHandler previous_error_;
  XIOErrorHandler previous_io_error_;
};

// Installs the backend's handlers for the rest of the process; for code that uses a trap
// without the backend (tests, benchmarks).
void InstallXErrorHandlers();

// Makes `display`, which the caller opened, the toolkit's connection. The toolkit keeps its
// connection in a global; this is the one place that sets it, and every other part of the
// backend is handed `display` instead. The toolkit installs X error handlers of its own while
// opening: make XErrorHandlers after this. Once per process.
void OpenToolkitDisplay(Display* display);

// Notes the X protocol errors of the requests made on `display` while it is alive, so a caller
// can tell whether one of its requests failed. Traps may nest; each sees its own requests' errors
// (those of inner traps included). The backend's error handler must be installed.
class XErrorTrap {
 public:
  explicit XErrorTrap(Display* display);
  ~XErrorTrap();
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;

  // Waits for the server to have handled every request made so far, then tells whether one made
  // since the trap opened failed.
  bool Failed();

 private:
  Display* display_;
  unsigned long first_serial_;
};

// Ends the process at once with `reason` on stderr, prefixed by the program's name. For faults
// after which the toolkit cannot go on (lost display, no fonts).
[[noreturn]] void Abandon(const char* reason);

}  // namespace platform::fltk
