// A real window manager (openbox or icewm, from Debian) on a test's X server, and the requests a
// taskbar or pager sends it. A manager started here runs with a HOME of its own, so whatever it
// writes stays out of the tests' way, and it ends with its owner.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/deadline.h"
#include "tests/support/geometry.h"

namespace test_support {

enum class Manager { kNone, kOpenbox, kIcewm };

const char* ManagerName(Manager manager);  // "bare", "openbox", "icewm"
inline void PrintTo(Manager manager, std::ostream* out) { *out << ManagerName(manager); }

class WindowManager {
 public:
  // Starts `manager` on `display_name` and returns once it manages the screen (it has taken
  // the root's redirect and announced itself through _NET_SUPPORTING_WM_CHECK). Manager::kNone
  // starts nothing. Throws std::runtime_error when the manager does not come up in time.
  WindowManager(Manager manager, const std::string& display_name);
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  Manager Which() const { return manager_; }
  bool Running() const { return manager_ != Manager::kNone; }
  // What the manager printed, for a failure's message.
  std::string Output() const;

 private:
  Manager manager_;
  std::filesystem::path home_;
  std::unique_ptr<ChildProcess> process_;
};

// Requests to the window manager, as a taskbar sends them (EWMH), on the test's connection.
// Each ends with XSync.
class ManagerRequests {
 public:
  explicit ManagerRequests(Display* display) : display_(display) {}

  // Iconifies `client` (WM_CHANGE_STATE to IconicState).
  void Iconify(Window client);
  // Restores and activates `client`, as a click on its taskbar button does.
  void Activate(Window client);
  // Asks the manager to close `client`, as its close box does (_NET_CLOSE_WINDOW).
  void Close(Window client);
  // The client's WM_STATE: NormalState, IconicState or WithdrawnState; std::nullopt when the
  // manager set none.
  std::optional<long> State(Window client);
  // The window the server sends key presses to.
  Window KeyboardFocus();

 private:
  void SendToRoot(Window client, const char* message, long data0, long data1 = 0);

  Display* display_;
};

// Waits until no client holds the pointer. A manager takes each click on a window it frames
// (a passive grab: it focuses or raises first) and passes it on afterwards, while keys go
// straight to the focused window: keys pressed right after a synthetic click can overtake the
// click. Once the pointer is free again, the click has reached the program, before any later
// key. Returns false if it is still held at `limit`.
bool WaitUntilPointerIsFree(Display* display, milliseconds limit = kDeadline);

// A window of another client (the test's), mapped over `area` of the screen until destroyed.
// Override-redirect: no manager frames it or gives it the keyboard focus, so it covers what is
// below without changing anything else.
class CoveringWindow {
 public:
  CoveringWindow(Display* display, Rect area);
  ~CoveringWindow();
  CoveringWindow(const CoveringWindow&) = delete;
  CoveringWindow& operator=(const CoveringWindow&) = delete;

 private:
  Display* display_;
  Window window_;
};

}  // namespace test_support
