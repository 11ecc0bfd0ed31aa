// The input method (docs/input-methods.md). Sections, in this order:
//  1. helpers: the locale modifiers, the styles, the text of the server's messages;
//  2. InputMethod::Context, the program's input context: style, spot, focus, filtered events;
//  3. making and closing: the locale, opening after the first frame, the context for the first
//     field that takes the keyboard and its end with its window, servers coming and going;
//  4. what the fields tell: focus, the end of a composition, the caret;
//  5. the events seen before the toolkit: Xlib's filter, commits, the keys' text, keys held
//     back until a commit;
//  6. the composition's four callbacks.
#include "platform/fltk/input_method.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/fltk/controls/edit_field.h"
#include "platform/fltk/toolkit_entry.h"
#include "platform/text/utf8.h"

namespace platform::fltk {
namespace {

// Modifiers naming an input-method server nobody runs: with them, the toolkit's own XOpenIM
// fails after one read of the root window's XIM_SERVERS instead of parsing the compose table.
// The toolkit tries inside fl_open_display and again whenever the pointer enters one of its
// windows while it has none, so they stay set except while the program opens its own.
constexpr char kNoServerYet[] = "@im=rgb-test-not-yet";

// Runs `action` with the user's modifiers (XMODIFIERS) in force.
template <typename Action>
auto WithUserModifiers(Action&& action) {
  XSetLocaleModifiers("");
  auto result = action();
  XSetLocaleModifiers(kNoServerYet);
  return result;
}

// The styles the input context may take, best first. On the spot, the field draws the
// composition itself (through the callbacks); over the spot, the server draws it in a window of
// its own at the spot; otherwise the server shows it where it likes. The program shows no status
// of its own.
constexpr XIMStyle kStyles[] = {
    XIMPreeditCallbacks | XIMStatusNothing, XIMPreeditCallbacks | XIMStatusNone,
    XIMPreeditPosition | XIMStatusNothing,  XIMPreeditPosition | XIMStatusNone,
    XIMPreeditNothing | XIMStatusNothing,   XIMPreeditNothing | XIMStatusNone,
    XIMPreeditNone | XIMStatusNone,
};

XIMStyle BestStyle(XIM im) {
  XIMStyles* offered = nullptr;
  if (XGetIMValues(im, XNQueryInputStyle, &offered, nullptr) != nullptr || offered == nullptr) {
    return 0;
  }
  XIMStyle best = 0;
  for (const XIMStyle wanted : kStyles) {
    for (unsigned short i = 0; i < offered->count_styles && best == 0; ++i) {
      if (offered->supported_styles[i] == wanted) best = wanted;
    }
    if (best != 0) break;
  }
  XFree(offered);
  return best;
}

// The characters of a text from the input method: wide characters (UCS-4 with glibc), or the
// locale's multibyte encoding, which Xlib converted the server's text to.
std::u32string Characters(const XIMText* text) {
  std::u32string characters;
  if (text == nullptr) return characters;
  if (text->encoding_is_wchar) {
    if (text->string.wide_char == nullptr) return characters;
    for (unsigned short i = 0; i < text->length; ++i) {
      characters += static_cast<char32_t>(text->string.wide_char[i]);
    }
    return characters;
  }
  const char* bytes = text->string.multi_byte;
  if (bytes == nullptr) return characters;
  std::size_t left = std::strlen(bytes);
  std::mbstate_t state{};
  while (left > 0 && characters.size() < Composition::kMaxCharacters) {
    wchar_t wide = 0;
    const std::size_t used = std::mbrtowc(&wide, bytes, left, &state);
    if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) {
      characters += U'\uFFFD';
      state = {};
      ++bytes;
      --left;
      continue;
    }
    if (used == 0) break;
    characters += static_cast<char32_t>(wide);
    bytes += used;
    left -= used;
  }
  return characters;
}

unsigned LookOf(XIMFeedback feedback) {
  unsigned look = kPreeditPlain;
  if (feedback & XIMUnderline) look |= kPreeditUnderline;
  if (feedback & XIMReverse) look |= kPreeditReverse;
  if (feedback & XIMHighlight) look |= kPreeditHighlight;
  return look;
}

Window TopLevelOf(Fl_Widget& widget) {
  Fl_Window* window = widget.as_window() != nullptr ? widget.as_window() : widget.window();
  while (window != nullptr && window->window() != nullptr) window = window->window();
  return window != nullptr && window->shown() ? fl_xid(window) : None;
}

bool IsCommit(const XEvent& event) { return event.type == KeyPress && event.xkey.keycode == 0; }

}  // namespace

// One input context for the program, as the toolkit keeps one: made for the window that holds
// the fields, focused while a field has the keyboard.
class InputMethod::Context {
 public:
  Context(InputMethod& owner, XIM im, XIMStyle style, Window window)
      : owner_(owner), display_(XDisplayOfIM(im)), style_(style) {
    XICCallback start{reinterpret_cast<XPointer>(&owner), OnPreeditStart};
    XICCallback done{reinterpret_cast<XPointer>(&owner), OnPreeditDone};
    XICCallback draw{reinterpret_cast<XPointer>(&owner), OnPreeditDraw};
    XICCallback caret{reinterpret_cast<XPointer>(&owner), OnPreeditCaret};
    XVaNestedList preedit = nullptr;
    if (OnTheSpot()) {
      preedit = XVaCreateNestedList(0, XNPreeditStartCallback, &start, XNPreeditDoneCallback, &done,
                                    XNPreeditDrawCallback, &draw, XNPreeditCaretCallback, &caret,
                                    nullptr);
    } else if (OverTheSpot()) {
      // Xlib wants a font set for the server's window, though servers of today draw with fonts
      // of their own. Only such a server costs the program this.
      char** missing = nullptr;
      int missing_count = 0;
      char* default_string = nullptr;
      font_set_ =
          XCreateFontSet(display_, "-misc-fixed-*,*", &missing, &missing_count, &default_string);
      if (missing != nullptr) XFreeStringList(missing);
      preedit = font_set_ != nullptr
                    ? XVaCreateNestedList(0, XNSpotLocation, &spot_, XNFontSet, font_set_, nullptr)
                    : XVaCreateNestedList(0, XNSpotLocation, &spot_, nullptr);
    }
    ic_ = preedit != nullptr
              ? XCreateIC(im, XNInputStyle, style, XNClientWindow, window, XNFocusWindow, window,
                          XNPreeditAttributes, preedit, nullptr)
              : XCreateIC(im, XNInputStyle, style, XNClientWindow, window, XNFocusWindow, window,
                          nullptr);
    if (preedit != nullptr) XFree(preedit);
    focus_window_ = window;
    client_window_ = window;
    if (ic_ != nullptr) SelectFilterEvents(window);
  }
  // Only while its input method is open: once the server has gone, Xlib has destroyed the
  // context itself, and Abandon is called instead.
  ~Context() {
    if (ic_ != nullptr) XDestroyIC(ic_);
    if (font_set_ != nullptr) XFreeFontSet(display_, font_set_);
  }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  void Abandon() noexcept { ic_ = nullptr; }

  XIC Ic() const noexcept { return ic_; }
  Window Client() const noexcept { return client_window_; }
  bool OnTheSpot() const noexcept { return (style_ & XIMPreeditCallbacks) != 0; }
  bool OverTheSpot() const noexcept { return (style_ & XIMPreeditPosition) != 0; }

  void Focus(Window window) {
    if (window != None && window != focus_window_) {
      focus_window_ = window;
      XSetICValues(ic_, XNFocusWindow, window, nullptr);
    }
    XSetICFocus(ic_);
    focused_ = true;
  }
  void Unfocus() {
    XUnsetICFocus(ic_);
    focused_ = false;
  }
  bool Focused() const noexcept { return focused_; }

  // The spot goes to the server from the loop, not from inside the field's drawing: setting it
  // waits for the server's answer, and Xlib calls the composition's callbacks while it waits.
  void MoveSpot(int x, int y) {
    if (!OnTheSpot() && !OverTheSpot()) return;
    const XPoint spot{static_cast<short>(x), static_cast<short>(y)};
    if (spot.x == spot_.x && spot.y == spot_.y && spot_sent_) return;
    spot_ = spot;
    spot_sent_ = false;
    if (!spot_pending_) {
      spot_pending_ = true;
      Fl::add_timeout(0.0, SendSpot, this);
    }
  }
  void CancelSpot() noexcept { Fl::remove_timeout(SendSpot, this); }
  // Sends a spot still waiting for the loop now: the server must know where the caret is before
  // it sees the next key, which may already be queued.
  void SendPendingSpot() {
    if (!spot_pending_) return;
    CancelSpot();
    SendSpot(this);
  }

 private:
  static void SendSpot(void* context) {
    CallFromToolkit([context] {
      auto& self = *static_cast<Context*>(context);
      self.spot_pending_ = false;
      // A composition that started meanwhile keeps the spot where it began (CaretAt).
      if (self.ic_ == nullptr || !self.owner_.composition_.Empty()) return;
      XVaNestedList preedit = XVaCreateNestedList(0, XNSpotLocation, &self.spot_, nullptr);
      XSetICValues(self.ic_, XNPreeditAttributes, preedit, nullptr);
      XFree(preedit);
      self.spot_sent_ = true;
    });
  }

  // The events the input method asks to see besides the keys the toolkit selects already.
  void SelectFilterEvents(Window window) {
    long wanted = 0;
    if (XGetICValues(ic_, XNFilterEvents, &wanted, nullptr) != nullptr || wanted == 0) return;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, window, &attributes) == 0) return;
    if ((attributes.your_event_mask & wanted) == wanted) return;
    XSelectInput(display_, window, attributes.your_event_mask | wanted);
  }

  InputMethod& owner_;
  Display* display_;
  XIC ic_ = nullptr;
  XIMStyle style_;
  XFontSet font_set_ = nullptr;
  Window client_window_ = None;
  Window focus_window_ = None;
  XPoint spot_{0, 0};
  bool focused_ = false;
  bool spot_sent_ = false;
  bool spot_pending_ = false;
};

InputMethod::InputMethod() {
  if (std::setlocale(LC_CTYPE, "") == nullptr || !XSupportsLocale()) {
    std::setlocale(LC_CTYPE, "C");
  }
  XSetLocaleModifiers(kNoServerYet);
}

InputMethod::~InputMethod() { Close(); }

void InputMethod::Close() noexcept {
  Fl::remove_timeout(OpenNow, this);
  Fl::remove_timeout(ForgetCommitTarget, this);
  Fl::remove_timeout(ReleaseHeldKeys, this);
  held_keys_.clear();
  awaiting_commit_ = false;
  if (watching_events_) Fl::remove_system_handler(OnEvent);
  watching_events_ = false;
  if (watching_for_server_) {
    XUnregisterIMInstantiateCallback(display_, nullptr, nullptr, nullptr, OnServerStarted,
                                     reinterpret_cast<XPointer>(this));
    watching_for_server_ = false;
  }
  if (context_ != nullptr) context_->CancelSpot();
  delete context_;
  context_ = nullptr;
  if (im_ != nullptr) XCloseIM(im_);
  im_ = nullptr;
  composing_in_ = nullptr;
  commit_to_ = nullptr;
}

void InputMethod::OpenAfterFirstFrame() {
  if (display_ == nullptr || std::exchange(requested_, true)) return;
  // Not from inside the frame's flush: opening reads the server's answers, and the toolkit's
  // event handling must not run there.
  Fl::add_timeout(0.0, OpenNow, this);
}

void InputMethod::OpenNow(void* input_method) {
  CallFromToolkit([input_method] { static_cast<InputMethod*>(input_method)->Open(); });
}

// Everything the input method does goes through events the toolkit would otherwise see first
// (the server's messages, its windows going away, the keys), so they are watched from the first
// attempt on, whether or not it succeeds.
void InputMethod::Open() {
  if (!watching_events_) {
    Fl::add_system_handler(OnEvent, this);
    watching_events_ = true;
  }
  im_ = WithUserModifiers([this] { return XOpenIM(display_, nullptr, nullptr, nullptr); });
  if (im_ == nullptr) {
    WatchForServer();
    return;
  }
  XIMCallback gone{reinterpret_cast<XPointer>(this), OnServerGone};
  XSetIMValues(im_, XNDestroyCallback, &gone, nullptr);
  style_ = BestStyle(im_);
  if (style_ == 0) {
    XCloseIM(im_);
    im_ = nullptr;
    return;
  }
  // A field that already has the keyboard heard nothing of the input method.
  if (Field* focused = FocusedField()) FieldFocused(*focused);
}

// The context is made for the window of the first field that takes the keyboard, and goes with
// that window.
void InputMethod::MakeContext(Window window) {
  if (im_ == nullptr || window == None) return;
  context_ = new Context(*this, im_, style_, window);
  if (context_->Ic() != nullptr) return;
  delete context_;
  context_ = nullptr;
}

// While the window still exists: a server may drop requests for a context whose window is gone,
// and destroying the context waits for the server's answer.
void InputMethod::WindowGoing(Fl_Window& window) {
  if (context_ == nullptr || !window.shown() || context_->Client() != fl_xid(&window)) return;
  Fl::remove_timeout(ReleaseHeldKeys, this);
  held_keys_.clear();
  context_->CancelSpot();
  delete context_;
  context_ = nullptr;
  composition_.Clear();
  composing_in_ = nullptr;
  commit_to_ = nullptr;
}

// A server named by the modifiers but not running yet, or one that went away: Xlib tells when
// one announces itself on the root window, as it does for other X programs.
void InputMethod::WatchForServer() {
  if (watching_for_server_) return;
  watching_for_server_ =
      XRegisterIMInstantiateCallback(display_, nullptr, nullptr, nullptr, OnServerStarted,
                                     reinterpret_cast<XPointer>(this)) != 0;
}

void InputMethod::OnServerStarted(Display*, XPointer input_method, XPointer) {
  CallFromToolkit(
      [input_method] { reinterpret_cast<InputMethod*>(input_method)->ServerStarted(); });
}

void InputMethod::ServerStarted() {
  if (watching_for_server_) {
    XUnregisterIMInstantiateCallback(display_, nullptr, nullptr, nullptr, OnServerStarted,
                                     reinterpret_cast<XPointer>(this));
    watching_for_server_ = false;
  }
  // Xlib is inside its event filter here; the opening waits for the loop.
  if (im_ == nullptr) Fl::add_timeout(0.0, OpenNow, this);
}

void InputMethod::OnServerGone(XIM, XPointer input_method, XPointer) {
  CallFromToolkit([input_method] { reinterpret_cast<InputMethod*>(input_method)->ServerGone(); });
}

// Xlib has closed the input method and destroyed its context by now.
void InputMethod::ServerGone() {
  if (context_ != nullptr) {
    context_->CancelSpot();
    context_->Abandon();
    delete context_;
    context_ = nullptr;
  }
  im_ = nullptr;
  composition_.Clear();
  PreeditChanged();
  composing_in_ = nullptr;
  commit_to_ = nullptr;
  WatchForServer();
}

Field* InputMethod::FocusedField() const noexcept { return dynamic_cast<Field*>(Fl::focus()); }

void InputMethod::FieldFocused(Field& field) {
  if (context_ == nullptr) MakeContext(TopLevelOf(field));
  if (context_ != nullptr) context_->Focus(TopLevelOf(field));
}

void InputMethod::EndCompositionIn(Field& field) {
  if (composing_in_ != &field || context_ == nullptr) return;
  // What the input method had composed, and any commit it sent that was not read yet.
  char* reset = Xutf8ResetIC(context_->Ic());
  const std::string committed = reset != nullptr ? reset : "";
  if (reset != nullptr) XFree(reset);
  composition_.Clear();
  PreeditChanged();
  composing_in_ = nullptr;
  commit_to_ = &field;
  Fl::remove_timeout(ForgetCommitTarget, this);
  Fl::add_timeout(kCommitAfterEnd, ForgetCommitTarget, this);
  if (!committed.empty()) field.Commit(committed);
}

// The toolkit tells the field that takes the keyboard before or after the one that loses it, as
// the focus moves by Tab or by a click; the context stays focused while any field has it.
void InputMethod::FieldUnfocused(Field& field) {
  EndCompositionIn(field);
  if (context_ != nullptr && FocusedField() == nullptr) context_->Unfocus();
}

// The spot is where the composition starts: while it is being composed, a request to the
// server would wait for its answer, and Xlib holds back the composition's callbacks that arrive
// meanwhile until the server's next one, so the field would show the composition a key late.
void InputMethod::CaretAt(const Field& field, int x, int bottom) {
  if (context_ != nullptr && Fl::focus() == &field && composition_.Empty()) {
    context_->MoveSpot(x, bottom);
  }
}

void InputMethod::Forget(const Field& field) noexcept {
  if (composing_in_ == &field) {
    composing_in_ = nullptr;
    composition_.Clear();
  }
  if (commit_to_ == &field) commit_to_ = nullptr;
}

const Composition* InputMethod::CompositionIn(const Field& field) const noexcept {
  return composing_in_ == &field && !composition_.Empty() ? &composition_ : nullptr;
}

const std::string* InputMethod::KeyText(const XEvent* event) const noexcept {
  if (!has_key_text_ || event == nullptr || event->type != KeyPress) return nullptr;
  const XKeyEvent& key = event->xkey;
  const bool same = key.serial == key_event_.serial && key.time == key_event_.time &&
                    key.keycode == key_event_.keycode && key.window == key_event_.window &&
                    key.state == key_event_.state;
  return same ? &key_text_ : nullptr;
}

int InputMethod::OnEvent(void* event, void* input_method) {
  return CallFromToolkit(
      [event, input_method] {
        return static_cast<InputMethod*>(input_method)->HandleEvent(*static_cast<XEvent*>(event));
      },
      0);
}

// The toolkit never sees the input method (its own stays closed): events go through Xlib's
// filter first, which takes the server's messages and the keys the input method wants.
// What is left of a key reaches the toolkit with the text the input method reads for it.
int InputMethod::HandleEvent(XEvent& event) {
  const bool key = event.type == KeyPress || event.type == KeyRelease;
  // Keys go to the input method only while a field has the keyboard, as in other toolkits,
  // where only text controls have an input context. A server sends an unfocused context's keys
  // back without end.
  if (key && (context_ == nullptr || !context_->Focused())) return 0;
  if (event.type == KeyPress && event.xkey.keycode != 0) context_->SendPendingSpot();
  if (XFilterEvent(&event, None)) {
    // The user's next key went to the server, which answers it after all it owed before: the
    // keys held back come first.
    if (event.type == KeyPress && event.xkey.keycode != 0) DispatchHeldKeys();
    return 1;
  }
  if (!key || context_ == nullptr) return 0;
  if (IsCommit(event)) {
    Commit(event.xkey);
    return 1;
  }
  // A key the engine hands back while it composes, or just after it ended a composition, waits
  // for the commit: ibus-hangul hands back Space after it has committed the syllable, but its
  // server may send the key first and the commit after, and the space would land before the
  // syllable. Later keys wait behind it, so that none overtakes another.
  const bool composing = composing_in_ != nullptr && !composition_.Empty();
  if (!held_keys_.empty() || (event.type == KeyPress && (composing || awaiting_commit_) &&
                              !IsModifierKey(XLookupKeysym(&event.xkey, 0)))) {
    held_keys_.push_back(event);
    ReleaseHeldKeysIn(kLongestHold);
    return 1;
  }
  if (event.type == KeyPress) ReadKeyText(event.xkey);
  return 0;
}

void InputMethod::ReadKeyText(const XKeyEvent& key) {
  XKeyEvent copy = key;
  char buffer[64];
  KeySym keysym = NoSymbol;
  Status status = XLookupNone;
  const int length =
      Xutf8LookupString(context_->Ic(), &copy, buffer, sizeof buffer - 1, &keysym, &status);
  key_event_ = key;
  has_key_text_ = true;
  // Outside a UTF-8 locale Xlib hands some keys' text over in the locale's own encoding (a dead
  // key that starts no sequence, in the C locale); such a key types nothing, as it did when the
  // toolkit read it through its own input method.
  key_text_.clear();
  if ((status == XLookupChars || status == XLookupBoth) && length > 0) {
    key_text_.assign(buffer, static_cast<std::size_t>(length));
    if (!IsWellFormedUtf8(key_text_)) key_text_.clear();
  }
}

void InputMethod::ReleaseHeldKeysIn(double seconds) {
  if (held_keys_.empty()) return;
  Fl::remove_timeout(ReleaseHeldKeys, this);
  Fl::add_timeout(seconds, ReleaseHeldKeys, this);
}

// From the loop, not from Xlib's callbacks: the toolkit handles each key as it came.
void InputMethod::ReleaseHeldKeys(void* input_method) {
  CallFromToolkit([input_method] { static_cast<InputMethod*>(input_method)->DispatchHeldKeys(); });
}

void InputMethod::DispatchHeldKeys() {
  Fl::remove_timeout(ReleaseHeldKeys, this);
  awaiting_commit_ = false;
  std::vector<XEvent> keys = std::move(held_keys_);
  held_keys_.clear();
  for (XEvent& key : keys) {
    if (context_ == nullptr) break;
    if (key.type == KeyPress) ReadKeyText(key.xkey);
    const XEvent* const current_event = fl_xevent;
    fl_handle(key);
    fl_xevent = current_event;
  }
}

// The commit goes where the composition was: into the field whose composition just ended, or
// the one that has the keyboard. It may be as long as the server sent; the field keeps what it
// holds of it.
void InputMethod::Commit(const XKeyEvent& key) {
  XKeyEvent copy = key;
  std::vector<char> text(256);
  KeySym keysym = NoSymbol;
  Status status = XLookupNone;
  int length = Xutf8LookupString(context_->Ic(), &copy, text.data(), static_cast<int>(text.size()),
                                 &keysym, &status);
  if (status == XBufferOverflow && length > 0) {
    text.resize(static_cast<std::size_t>(length));
    length = Xutf8LookupString(context_->Ic(), &copy, text.data(), length, &keysym, &status);
  }
  if ((status != XLookupChars && status != XLookupBoth) || length <= 0) return;
  Field* field = commit_to_ != nullptr ? commit_to_ : FocusedField();
  commit_to_ = nullptr;
  if (field != nullptr) {
    field->Commit(std::string_view(text.data(), static_cast<std::size_t>(length)));
  }
  awaiting_commit_ = false;
  ReleaseHeldKeysIn(0.0);
}

void InputMethod::ForgetCommitTarget(void* input_method) {
  CallFromToolkit(
      [input_method] { static_cast<InputMethod*>(input_method)->commit_to_ = nullptr; });
}

void InputMethod::PreeditChanged() {
  if (composing_in_ != nullptr) composing_in_->redraw();
}

int InputMethod::OnPreeditStart(XIC, XPointer input_method, XPointer) {
  CallFromToolkit([input_method] {
    auto& self = *reinterpret_cast<InputMethod*>(input_method);
    self.composition_.Clear();
    self.PreeditChanged();
    self.composing_in_ = self.FocusedField();
    self.commit_to_ = nullptr;
  });
  // No limit on the composition's length (Composition keeps to its own).
  return -1;
}

int InputMethod::OnPreeditDone(XIC, XPointer input_method, XPointer) {
  CallFromToolkit([input_method] {
    auto& self = *reinterpret_cast<InputMethod*>(input_method);
    self.awaiting_commit_ = self.awaiting_commit_ || !self.composition_.Empty();
    self.composition_.Clear();
    self.PreeditChanged();
    self.composing_in_ = nullptr;
  });
  return 0;
}

int InputMethod::OnPreeditDraw(XIC, XPointer input_method, XPointer call_data) {
  CallFromToolkit([input_method, call_data] {
    auto& self = *reinterpret_cast<InputMethod*>(input_method);
    const auto* draw = reinterpret_cast<const XIMPreeditDrawCallbackStruct*>(call_data);
    if (draw == nullptr) return;
    // Some servers draw without starting first.
    if (self.composing_in_ == nullptr) self.composing_in_ = self.FocusedField();
    const std::u32string characters = Characters(draw->text);
    std::vector<unsigned> looks;
    if (draw->text != nullptr && draw->text->feedback != nullptr) {
      const std::size_t count = std::min<std::size_t>(draw->text->length, characters.size());
      for (std::size_t i = 0; i < count; ++i) looks.push_back(LookOf(draw->text->feedback[i]));
    }
    const bool was_empty = self.composition_.Empty();
    self.composition_.Change(draw->chg_first, draw->chg_length, characters, looks, draw->caret);
    // A composition that ends may be committed next (or was dropped); one that starts is new.
    self.awaiting_commit_ = self.composition_.Empty() ? self.awaiting_commit_ || !was_empty : false;
    self.PreeditChanged();
  });
  return 0;
}

int InputMethod::OnPreeditCaret(XIC, XPointer input_method, XPointer call_data) {
  CallFromToolkit([input_method, call_data] {
    auto& self = *reinterpret_cast<InputMethod*>(input_method);
    auto* caret = reinterpret_cast<XIMPreeditCaretCallbackStruct*>(call_data);
    if (caret == nullptr) return;
    const long at = static_cast<long>(self.composition_.Caret());
    long wanted = at;
    switch (caret->direction) {
      case XIMForwardChar:
        wanted = at + 1;
        break;
      case XIMBackwardChar:
        wanted = at - 1;
        break;
      case XIMLineStart:
        wanted = 0;
        break;
      case XIMLineEnd:
        wanted = static_cast<long>(self.composition_.Length());
        break;
      case XIMAbsolutePosition:
        wanted = caret->position;
        break;
      default:
        break;
    }
    caret->position = static_cast<int>(self.composition_.MoveCaret(wanted));
    self.PreeditChanged();
  });
  return 0;
}

}  // namespace platform::fltk
