#include "platform/fltk/input_method.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xlib.h>

#include <clocale>
#include <utility>

#include "platform/fltk/toolkit_entry.h"

// The toolkit's input context, its X focus window and the call that binds the context to a
// window: exported by FLTK 1.3 but declared in none of its public headers.
extern XIC fl_xim_ic;
extern Fl_Window* fl_xfocus;
void fl_xim_activate(Window window);

namespace platform::fltk {
namespace {

// Modifiers naming an input-method server nobody runs: with them, XOpenIM fails after one
// read of the root window's XIM_SERVERS instead of parsing the compose table.
constexpr char kNoServerYet[] = "@im=rgb-test-not-yet";

}  // namespace

// FLTK 1.3 keeps its input method in a variable of its own file and opens it only inside
// fl_open_display, or when it finds that an input-method server has gone away: an X window it
// does not know was destroyed while it has an input context, and XOpenIM fails. It then sets
// the user's modifiers (XSetLocaleModifiers("")) and opens the input method as at start-up,
// its pre-edit font set included. That path is taken here on purpose: the placeholder context
// only makes it look; the toolkit overwrites it without using it, and XOpenIM still fails with
// the placeholder modifiers.
void InputMethod::OpenToolkitInputMethod() {
  Display* display = display_;
  XEvent event{};
  event.xdestroywindow.type = DestroyNotify;
  event.xdestroywindow.display = display;
  event.xdestroywindow.event = DefaultRootWindow(display);
  event.xdestroywindow.window = event.xdestroywindow.event;
  const XEvent* const current_event = fl_xevent;
  fl_xim_ic = reinterpret_cast<XIC>(&placeholder_);
  fl_handle(event);
  fl_xevent = current_event;
  if (fl_xim_ic == reinterpret_cast<XIC>(&placeholder_)) fl_xim_ic = nullptr;
  if (fl_xim_ic == nullptr) return;
  // A window that already has the keyboard gets no FocusIn to bind the new context to it.
  // Without a window manager the focus follows the pointer (PointerRoot), and the toolkit
  // never hears of it.
  Window focus = None;
  int revert_to = 0;
  XGetInputFocus(display, &focus, &revert_to);
  Fl_Window* focused = fl_xfocus;
  if (focused == nullptr && focus == PointerRoot) focused = Fl::first_window();
  if (focused == nullptr || !focused->shown()) return;
  fl_xim_activate(fl_xid(focused));
  if (fl_xim_ic != nullptr) XSetICFocus(fl_xim_ic);
}

InputMethod::InputMethod() {
  if (std::setlocale(LC_CTYPE, "") == nullptr || !XSupportsLocale()) {
    std::setlocale(LC_CTYPE, "C");
  }
  XSetLocaleModifiers(kNoServerYet);
}

InputMethod::~InputMethod() { Fl::remove_timeout(OpenNow, this); }

void InputMethod::OpenAfterFirstFrame() {
  if (display_ == nullptr || std::exchange(requested_, true)) return;
  // Not from inside the frame's flush: the toolkit's event handling must not run there.
  Fl::add_timeout(0.0, OpenNow, this);
}

void InputMethod::OpenNow(void* input_method) {
  CallFromToolkit(
      [input_method] { static_cast<InputMethod*>(input_method)->OpenToolkitInputMethod(); });
}

}  // namespace platform::fltk
