// The display's character locale and the input method.
//
// Text typed into the fields goes through the user's input method: the locale's compose and
// dead-key table, or an XIM server the user's XMODIFIERS names (ibus, fcitx5, uim). Opening one
// in a UTF-8 locale costs more than the rest of the start-up together (the compose table is
// parsed), and nobody types before the window shows, so it is opened once the first frame is on
// screen. The toolkit's own input method is kept from opening at all: it offers a server only
// the over-the-spot style, so the text being composed would never show in the field.
//
// Terms: the composition (pre-edit text) is what the input method is composing, drawn in the
// focused field at its caret but not part of its text; the commit is the text the input method
// hands over when the composition is done. The spot is where the input method's own windows
// (candidates, or the composition itself with a server that draws it) go: below the caret.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "platform/fltk/composition.h"

class Fl_Window;

namespace platform::fltk {

class Field;

// The session's input method: the character locale it is chosen by, the connection to the input
// method and its input context once open, and the composition with the field it is drawn in.
class InputMethod {
 public:
  // Sets the character classification (LC_CTYPE only) to the user's locale, or leaves it at "C"
  // when that locale is unset, unknown, not installed or not supported by Xlib; number and time
  // formatting stay "C". Makes the toolkit's input-method opening inside fl_open_display fail at
  // once. Make it before fl_open_display.
  InputMethod();
  ~InputMethod();
  // Closes the input method and stops watching for one; later calls do nothing. Closing waits
  // for the server's answers, so it is done while the backend's X error handlers are in place.
  void Close() noexcept;
  InputMethod(const InputMethod&) = delete;
  InputMethod& operator=(const InputMethod&) = delete;

  // Keeps `display` (the toolkit's connection) for the deferred opening. Call after the toolkit
  // has opened it.
  void Attach(Display* display) noexcept { display_ = display; }

  // Called once the main window's first frame is on screen: opens the input method with the
  // user's modifiers (XMODIFIERS) from the event loop just after, or, when the server they name
  // is not running, watches for it to start. Later calls do nothing.
  void OpenAfterFirstFrame();

  // What fields tell it. `field` took the keyboard focus: keys go to the input method.
  void FieldFocused(Field& field);
  // `field` lost the focus, or was clicked: a composition in it ends as the input method's reset
  // leaves it (committed or dropped), and what it commits for it goes into `field`.
  void EndCompositionIn(Field& field);
  void FieldUnfocused(Field& field);
  // The caret of the focused `field` is at `x` (window coordinates) on a text line whose bottom
  // is `bottom`: the input method's windows go below it.
  void CaretAt(const Field& field, int x, int bottom);
  // `field` is going away.
  void Forget(const Field& field) noexcept;
  // `window` is about to be destroyed.
  void WindowGoing(Fl_Window& window);

  // The composition drawn in `field`, or nullptr when it shows none.
  const Composition* CompositionIn(const Field& field) const noexcept;
  // The text the input method read for `event`, the key event the toolkit is handling (empty
  // for a key that types nothing), or nullptr when it did not read that key. The toolkit's own
  // reading of a key knows only Latin keysyms.
  const std::string* KeyText(const XEvent* event) const noexcept;

 private:
  class Context;

  static void OpenNow(void* input_method);
  void Open();
  void MakeContext(Window window);
  void WatchForServer();
  void ServerStarted();
  void ServerGone();
  static int OnEvent(void* event, void* input_method);
  int HandleEvent(XEvent& event);
  void ReadKeyText(const XKeyEvent& key);
  void Commit(const XKeyEvent& key);
  void ReleaseHeldKeysIn(double seconds);
  static void ReleaseHeldKeys(void* input_method);
  void DispatchHeldKeys();
  Field* FocusedField() const noexcept;

  // Xlib's callbacks: a server came, the server went, and the composition's four.
  static void OnServerStarted(Display*, XPointer input_method, XPointer);
  static void OnServerGone(XIM, XPointer input_method, XPointer);
  static int OnPreeditStart(XIC, XPointer input_method, XPointer);
  static int OnPreeditDone(XIC, XPointer input_method, XPointer);
  static int OnPreeditDraw(XIC, XPointer input_method, XPointer call_data);
  static int OnPreeditCaret(XIC, XPointer input_method, XPointer call_data);
  void PreeditChanged();

  Display* display_ = nullptr;
  bool requested_ = false;
  bool watching_events_ = false;
  bool watching_for_server_ = false;
  XIM im_ = nullptr;
  XIMStyle style_ = 0;
  Context* context_ = nullptr;
  Composition composition_;
  // The field the composition is drawn in, and the one whose composition was last ended: the
  // engine's commit for an ended composition comes later, through the server, and goes there;
  // so does only the first commit, within kCommitAfterEnd and before a new composition starts.
  static constexpr double kCommitAfterEnd = 0.3;
  static void ForgetCommitTarget(void* input_method);
  Field* composing_in_ = nullptr;
  Field* commit_to_ = nullptr;
  // Keys the engine handed back while it composed or just after, held until its commit came, the
  // user's next key went to it, or kLongestHold has passed, then handed to the toolkit in order.
  static constexpr double kLongestHold = 0.2;
  std::vector<XEvent> held_keys_;
  bool awaiting_commit_ = false;  // a composition ended, and no commit came after it yet
  // The last key event the toolkit was handed and the text the input method gave for it.
  XKeyEvent key_event_{};
  std::string key_text_;
  bool has_key_text_ = false;
};

}  // namespace platform::fltk
