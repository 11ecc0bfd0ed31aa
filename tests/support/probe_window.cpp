// A tiny Xlib program that stands in for the real one while the harness checks itself: a grey
// 300 x 200 window at (100, 50) with a white 100 x 60 block at (20, 30). It keeps the text typed
// into it and copies that text to CLIPBOARD on Ctrl+C (nothing when there is none); a click on
// the white block ends it with exit code 7, any other click is reported on standard error; a
// close request ends it with 0; Escape does nothing. At start it reports the Xft.dpi resource
// it sees ("dpi=144" or "dpi=unset"); without a display it says so and exits 1.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kBlockX = 20, kBlockY = 30, kBlockWidth = 100, kBlockHeight = 60;

unsigned long Allocate(Display* display, unsigned short red, unsigned short green,
                       unsigned short blue) {
  XColor colour{};
  colour.red = red;
  colour.green = green;
  colour.blue = blue;
  XAllocColor(display, DefaultColormap(display, DefaultScreen(display)), &colour);
  return colour.pixel;
}

void Answer(Display* display, const XSelectionRequestEvent& request, const std::string& text,
            Atom utf8_string, Atom targets) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.time = request.time;
  reply.xselection.property = None;
  const Atom property = request.property != None ? request.property : request.target;
  if (request.target == targets) {
    const Atom offered[] = {targets, utf8_string, XA_STRING};
    XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(offered), 3);
    reply.xselection.property = property;
  } else if (request.target == utf8_string || request.target == XA_STRING) {
    XChangeProperty(display, request.requestor, property, request.target, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()),
                    static_cast<int>(text.size()));
    reply.xselection.property = property;
  }
  XSendEvent(display, request.requestor, False, NoEventMask, &reply);
  XFlush(display);
}

}  // namespace

int main(int argc, char** argv) {
  const char* title = argc > 1 ? argv[1] : "Probe Window";
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("probe: no display\n", stderr);
    return 1;
  }
  const char* dpi = XGetDefault(display, "Xft", "dpi");
  std::fprintf(stderr, "dpi=%s\n", dpi != nullptr ? dpi : "unset");

  const int screen = DefaultScreen(display);
  const unsigned long grey = Allocate(display, 0xf0f0, 0xf0f0, 0xf0f0);
  const unsigned long white = Allocate(display, 0xffff, 0xffff, 0xffff);
  const Window window =
      XCreateSimpleWindow(display, RootWindow(display, screen), 100, 50, 300, 200, 0, grey, grey);
  XStoreName(display, window, title);
  const Atom utf8_string = XInternAtom(display, "UTF8_STRING", False);
  const Atom targets = XInternAtom(display, "TARGETS", False);
  const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), utf8_string, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(title),
                  static_cast<int>(std::strlen(title)));
  Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, window, &delete_window, 1);
  XSelectInput(display, window, ExposureMask | KeyPressMask | ButtonPressMask);
  const GC gc = XCreateGC(display, window, 0, nullptr);
  XSetForeground(display, gc, white);
  XMapWindow(display, window);

  std::string typed;
  std::string copied;
  // The connection is closed on the way out, so LeakSanitizer sees nothing left behind.
  int exit_code = -1;
  while (exit_code < 0) {
    XEvent event;
    XNextEvent(display, &event);
    switch (event.type) {
      case Expose:
        XFillRectangle(display, window, gc, kBlockX, kBlockY, kBlockWidth, kBlockHeight);
        XFlush(display);
        break;
      case KeyPress: {
        char text[8] = {};
        KeySym key = NoSymbol;
        const int length = XLookupString(&event.xkey, text, sizeof text, &key, nullptr);
        if ((event.xkey.state & ControlMask) != 0) {
          if (key == XK_c && !typed.empty()) {
            copied = typed;
            XSetSelectionOwner(display, clipboard, window, event.xkey.time);
          }
        } else if (key != XK_Escape && length > 0) {
          typed.append(text, static_cast<std::size_t>(length));
        }
        break;
      }
      case ButtonPress: {
        const int x = event.xbutton.x, y = event.xbutton.y;
        if (x >= kBlockX && y >= kBlockY && x < kBlockX + kBlockWidth &&
            y < kBlockY + kBlockHeight) {
          exit_code = 7;
          break;
        }
        std::fprintf(stderr, "click %d %d\n", x, y);
        break;
      }
      case ClientMessage:
        if (static_cast<Atom>(event.xclient.data.l[0]) == delete_window) exit_code = 0;
        break;
      case SelectionRequest:
        Answer(display, event.xselectionrequest, copied, utf8_string, targets);
        break;
      default:
        break;
    }
  }
  XFreeGC(display, gc);
  XCloseDisplay(display);
  return exit_code;
}
