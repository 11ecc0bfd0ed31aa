// The display's character locale and the input method.
//
// Text typed into the fields goes through the user's input method: the locale's compose and
// dead-key table, or an XIM server the user's XMODIFIERS names. Opening one in a UTF-8 locale
// costs more than the rest of the start-up together (the compose table is parsed, and the
// toolkit loads a font set for its pre-edit area), and nobody types before the window shows, so
// the toolkit's own opening is put off until the first frame is on screen.
#pragma once

#include <X11/Xlib.h>

namespace platform::fltk {

// The session's input method: the character locale it is chosen by, and the toolkit's input
// context once it has been opened.
class InputMethod {
 public:
  // Sets the character classification (LC_CTYPE only) to the user's locale, or leaves it at "C"
  // when that locale is unset, unknown, not installed or not supported by Xlib; number and time
  // formatting stay "C". Makes the toolkit's input-method opening inside fl_open_display fail at
  // once. Make it before fl_open_display.
  InputMethod();
  // Cancels an opening not yet made.
  ~InputMethod();
  InputMethod(const InputMethod&) = delete;
  InputMethod& operator=(const InputMethod&) = delete;

  // Keeps `display` (the toolkit's connection) for the deferred opening. Call after the toolkit
  // has opened it.
  void Attach(Display* display) noexcept { display_ = display; }

  // Called once the main window's first frame is on screen: has the toolkit open the input
  // method with the user's modifiers (XMODIFIERS), as its own display opening would have, from
  // the event loop just after. Later calls do nothing.
  void OpenAfterFirstFrame();

 private:
  static void OpenNow(void* input_method);
  void OpenToolkitInputMethod();

  Display* display_ = nullptr;
  bool requested_ = false;
  // Its address stands for an input context while the toolkit is made to open its own.
  char placeholder_ = 0;
};

}  // namespace platform::fltk
