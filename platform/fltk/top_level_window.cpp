#include "platform/fltk/top_level_window.h"

#include <FL/Fl.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include "platform/fltk/program_icon.h"

namespace platform::fltk {
namespace {

// Holds the server for the life of the object, so that no other client (a window manager)
// sees the window between two of our requests.
class ServerGrab {
 public:
  explicit ServerGrab(Display* display) : display_(display) { XGrabServer(display_); }
  ~ServerGrab() {
    XUngrabServer(display_);
    XFlush(display_);
  }
  ServerGrab(const ServerGrab&) = delete;
  ServerGrab& operator=(const ServerGrab&) = delete;

 private:
  Display* display_;
};

// The toolkit asks for static gravity, with which a window manager keeps the client area at
// the requested point and puts its frame above and to the left of it. The position is the
// frame's, so north-west gravity: the frame's corner goes to the point.
void UseNorthWestGravity(Display* display, Window window) {
  XSizeHints* hints = XAllocSizeHints();
  if (hints == nullptr) return;
  long supplied = 0;
  if (XGetWMNormalHints(display, window, hints, &supplied) != 0) {
    hints->flags |= PWinGravity;
    hints->win_gravity = NorthWestGravity;
    XSetWMNormalHints(display, window, hints);
  }
  XFree(hints);
}

void MakeDialog(Display* display, Window window) {
  const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
  const Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  XChangeProperty(display, window, type, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&dialog), 1);
}

}  // namespace

void SetProgramIdentity() {
  Fl_Window::default_xclass(kWindowClass);
  // The toolkit copies the image it is given.
  const Fl_RGB_Image icon(kProgramIconPixels, kProgramIconWidth, kProgramIconHeight, 4);
  Fl_Window::default_icon(&icon);
}

void ShowTopLevel(Display* display, Fl_Window& window, WindowRole role, Fl_Window* owner) {
  if (window.shown()) {
    window.show();
    return;
  }
  // The toolkit sends its hints and maps the window in one call, and a window manager reads
  // the hints once it hears of the map. Held until ours are set, it reads only ours.
  const ServerGrab grab(display);
  window.show();
  const Window xid = fl_xid(&window);
  UseNorthWestGravity(display, xid);
  if (role != WindowRole::kDialog) return;
  MakeDialog(display, xid);
  if (owner != nullptr && owner->shown()) XSetTransientForHint(display, xid, fl_xid(owner));
}

}  // namespace platform::fltk
