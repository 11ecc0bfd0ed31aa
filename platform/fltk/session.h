// The backend's state, in one object: everything it keeps between FltkBackend::Open and the
// backend's end, with one stated order of making and tearing down.
//
// Made in this order and torn down in the reverse one (the members below, top to bottom):
//  1. the failures kept from calls from the toolkit: everything after may fail inside one; the
//     session is Current() from then on;
//  2. the toolkit's message hooks (warnings, errors, fatal errors), which report through 1;
//  3. the input method, whose character locale must be set before the toolkit opens the display
//     (its connection to a server is closed first of all, while the X error handlers are ours);
//  4. the toolkit's connection, with the backend's X error handlers over the toolkit's;
//  5. the drawing driver that draws characters the current face lacks;
//  6. the paste guard and 7. the destroy watch, which see the connection's raw events;
//  8. the toolkit's look (options, window identity, visual, scheme, colours), which the painter's
//     visual depends on;
//  9. the image painter; 10. the fonts; 11. the accessibility loader, with the module it loaded.
// Every form's window must be gone before the session goes. Left as they are when it goes: the
// connection, which the toolkit keeps in its globals and cannot be given another of, the
// character locale, and the toolkit's look.
#pragma once

#include <X11/Xlib.h>

#include <string>

#include "platform/fltk/accessibility/accessibility_loader.h"
#include "platform/fltk/destroy_watch.h"
#include "platform/fltk/fallback_text.h"
#include "platform/fltk/fonts.h"
#include "platform/fltk/image_painter.h"
#include "platform/fltk/input_method.h"
#include "platform/fltk/paste_guard.h"
#include "platform/fltk/toolkit_entry.h"
#include "platform/fltk/x_display.h"

namespace platform::fltk {

class Session {
 public:
  // Hands `display` (opened by the caller, fonts checked) to the toolkit and sets everything up;
  // the accessibility module names the application `program_name`. Once per process: the
  // toolkit takes one connection for good.
  Session(Display* display, std::string program_name);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The open session, or nullptr. Only for callbacks that carry no data of ours (the toolkit's
  // message hooks, the failures kept from every call from the toolkit).
  static Session* Current() noexcept;

  Display* XDisplay() const noexcept { return display_; }
  ToolkitFailures& Failures() noexcept { return failures_; }
  InputMethod& Input() noexcept { return input_method_; }
  PasteGuard& Pastes() noexcept { return paste_guard_; }
  ImagePainter& Painter() noexcept { return painter_; }
  Fonts& Faces() noexcept { return fonts_; }
  accessibility::AccessibilityLoader& Accessibility() noexcept { return accessibility_; }

 private:
  struct Registration {
    explicit Registration(Session* session);
    ~Registration();
  };
  struct MessageHooks {
    MessageHooks();
    ~MessageHooks();
    void (*warning)(const char*, ...);
    void (*error)(const char*, ...);
    void (*fatal)(const char*, ...);
  };
  struct ToolkitConnection {
    explicit ToolkitConnection(Display* display);
    Display* display;  // handed to the toolkit first, then the handlers go over its own
    XErrorHandlers handlers;
  };
  struct ToolkitLook {
    ToolkitLook();
  };

  ToolkitFailures failures_;
  Registration registration_;
  MessageHooks hooks_;
  InputMethod input_method_;
  ToolkitConnection connection_;
  Display* display_;
  FallbackText fallback_text_;
  PasteGuard paste_guard_;
  DestroyWatch destroy_watch_;
  ToolkitLook look_;
  ImagePainter painter_;
  Fonts fonts_;
  accessibility::AccessibilityLoader accessibility_;
};

}  // namespace platform::fltk
