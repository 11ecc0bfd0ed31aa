/*
 * Starts a window manager as a child process with a throwaway home, and talks to it over X as
 * other clients would. Startup is judged in stages: the manager owns its selection and has
 * announced itself, then it takes on a small probe window. Requests travel as client messages to
 * the root window or through Xlib's own call, and their effect is read back from window
 * properties. Waiting is done by polling, so a slow step costs time up to a limit and does not
 * hang the test.
 */
#include "tests/support/window_manager.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/support/x_properties.h"

namespace test_support {
namespace {

// The window a manager names on the root in _NET_SUPPORTING_WM_CHECK, or None.
Window SupportingWindow(Display* display) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  const auto values = Property32(display, DefaultRootWindow(display), check, XA_WINDOW);
  // A missing property gives an empty list, which counts as no manager.
  return values.size() == 1 ? static_cast<Window>(values.front()) : None;
}

// True once a manager owns the screen's manager selection and has announced itself.
bool Managing(Display* display) {
  // The selection's name carries the screen number: screen 0 gives WM_S0.
  const Atom selection =
      XInternAtom(display, ("WM_S" + std::to_string(DefaultScreen(display))).c_str(), False);
  return XGetSelectionOwner(display, selection) != None && SupportingWindow(display) != None;
}

// A manager announces itself before it has finished starting, and a window mapped meanwhile
// may never be managed (openbox drops requests that arrive then). A window of the test's that
// the manager takes on shows that it is ready for the program's; the request to map it is
// repeated until one arrives after the start.
bool ManagesAWindow(Display* display) {
  const Window probe =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
  const Atom wm_state = XInternAtom(display, "WM_STATE", False);
  const bool managed = PollUntil(kDeadline, [&] {
    XMapWindow(display, probe);
    XSync(display, False);
    // WM_STATE is set by the manager on windows it manages, so its presence on the probe is the
    // proof wanted.
    return !Property32(display, probe, wm_state, wm_state).empty();
  });
  XDestroyWindow(display, probe);
  XSync(display, False);
  return managed;
}

}  // namespace

const char* ManagerName(Manager manager) {
  switch (manager) {
    case Manager::kNone:
      return "bare";
    case Manager::kOpenbox:
      return "openbox";
    case Manager::kIcewm:
      return "icewm";
  }
  return "?";
}

// Manager::kNone leaves home_ empty and process_ null, which the destructor and Output() both
// check for.
WindowManager::WindowManager(Manager manager, const std::string& display_name) : manager_(manager) {
  if (manager_ == Manager::kNone) return;
  char home_template[] = "/tmp/rgb-test-wm-XXXXXX";
  if (mkdtemp(home_template) == nullptr) throw std::runtime_error("no home for the manager");
  home_ = home_template;
  process_ = std::make_unique<ChildProcess>(
      LaunchSpec{.program = manager_ == Manager::kOpenbox ? "openbox" : "icewm",
                 .environment = {{"DISPLAY", display_name},
                                 {"HOME", home_.string()},
                                 {"XDG_CONFIG_HOME", std::nullopt},
                                 {"XDG_CACHE_HOME", std::nullopt},
                                 {"XDG_DATA_HOME", std::nullopt},
                                 {"SESSION_MANAGER", std::nullopt}},
                 .output = Stream::kCaptured,
                 .error = Stream::kCaptured,
                 .signal_when_starter_ends = SIGKILL});
  Display* display = XOpenDisplay(display_name.c_str());
  if (display == nullptr) throw std::runtime_error("cannot open " + display_name);
  // A manager that has exited ends the wait at once instead of using up the whole deadline.
  const bool up = PollUntil(kDeadline, [&] { return Managing(display) || !process_->Running(); });
  // The poll also succeeds when the process has ended, so Managing() is asked again before the
  // probe is tried.
  const bool managing = up && Managing(display) && ManagesAWindow(display);
  XCloseDisplay(display);
  if (!managing) {
    throw std::runtime_error(std::string(ManagerName(manager_)) + " did not start: " + Output());
  }
}

WindowManager::~WindowManager() {
  // The manager is stopped before its home is removed, as it could still be writing there.
  if (process_) process_->Stop(SIGTERM, milliseconds(2000));
  if (!home_.empty()) {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
  }
}

std::string WindowManager::Output() const {
  return process_ ? process_->StandardOutput() + process_->StandardError() : "";
}

void ManagerRequests::SendToRoot(Window client, const char* message, long data0, long data1) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = client;
  event.xclient.message_type = XInternAtom(display_, message, False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = data0;
  event.xclient.data.l[1] = data1;
  // A manager selects SubstructureRedirect on the root, so an event sent there with this mask
  // reaches it, not the client named in the event.
  XSendEvent(display_, DefaultRootWindow(display_), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XSync(display_, False);
}

void ManagerRequests::Iconify(Window client) {
  XIconifyWindow(display_, client, DefaultScreen(display_));
  XSync(display_, False);
}

void ManagerRequests::Activate(Window client) {
  // Source 2: a pager or taskbar, which managers obey without focus-stealing checks.
  SendToRoot(client, "_NET_ACTIVE_WINDOW", 2, CurrentTime);
}

void ManagerRequests::Close(Window client) {
  // The timestamp comes first and the source second here, the reverse of the order in
  // _NET_ACTIVE_WINDOW.
  SendToRoot(client, "_NET_CLOSE_WINDOW", CurrentTime, 2);
}

std::optional<long> ManagerRequests::State(Window client) {
  const Atom wm_state = XInternAtom(display_, "WM_STATE", False);
  const auto values = Property32(display_, client, wm_state, wm_state);
  if (values.empty()) return std::nullopt;
  // WM_STATE holds the state first and the icon window after it.
  return static_cast<long>(values.front());
}

// Besides a window, the answer can be None or PointerRoot, the server's two special focus values.
Window ManagerRequests::KeyboardFocus() {
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  return focus;
}

bool WaitUntilPointerIsFree(Display* display, milliseconds limit) {
  return PollUntil(limit, [display] {
    // The server refuses a grab while another client holds the pointer, so success shows that it
    // is free. The grab is given up at once, or the test itself would keep clicks from the
    // program.
    const int grabbed = XGrabPointer(display, DefaultRootWindow(display), False, 0, GrabModeAsync,
                                     GrabModeAsync, None, None, CurrentTime);
    if (grabbed != GrabSuccess) return false;
    XUngrabPointer(display, CurrentTime);
    XSync(display, False);
    return true;
  });
}

CoveringWindow::CoveringWindow(Display* display, Rect area) : display_(display) {
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = BlackPixel(display_, DefaultScreen(display_));
  window_ = XCreateWindow(display_, DefaultRootWindow(display_), area.x, area.y,
                          static_cast<unsigned>(area.width), static_cast<unsigned>(area.height), 0,
                          CopyFromParent, InputOutput, CopyFromParent,
                          CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(display_, window_);
  XSync(display_, False);
}

CoveringWindow::~CoveringWindow() {
  XDestroyWindow(display_, window_);
  XSync(display_, False);
}

}  // namespace test_support
