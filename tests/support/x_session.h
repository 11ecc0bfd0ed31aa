// A test's own connection to a (private) X server. Through it the test plays every part around
// the program: the user (pointer and keys through XTEST), the window manager (focus, close
// request, resources), another program sharing the clipboard, and an eye on the screen (pixels
// read back from the root window). Coordinates are root coordinates unless a function takes a
// window, in which case they are relative to that window's client area.
//
// Windows are found by title whether or not a window manager runs: without one, a program's
// window is a child of the root; with one, it sits inside the manager's frame (itself a child
// of the root, perhaps with windows of its own between). The functions that find windows return
// the program's own window (the client) either way; FrameOf gives the frame around it.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/deadline.h"
#include "tests/support/geometry.h"

namespace test_support {

// The text a read through the clipboard gives back when the program copied nothing.
inline constexpr std::string_view kClipboardUntouched = "<clipboard untouched by the program>";

// Pixels of a screen area as RGB, 8 bits a channel whatever the screen's depth.
class Screenshot {
 public:
  Screenshot(Rect area, std::vector<Rgb> pixels) : area_(area), pixels_(std::move(pixels)) {}
  const Rect& Area() const { return area_; }
  // `point` must lie inside Area().
  Rgb At(Point point) const;
  // The first point of `rect` (clipped to Area()) whose colour differs from `colour`.
  std::optional<Point> FindPixelNot(Rect rect, Rgb colour) const;

 private:
  Rect area_;
  std::vector<Rgb> pixels_;
};

struct WindowTitles {
  std::optional<std::string> wm_name;      // WM_NAME, as stored
  std::optional<std::string> net_wm_name;  // _NET_WM_NAME (UTF-8)
};

enum class Visibility { kAny, kViewable };

class XSession {
 public:
  // Throws std::runtime_error when the display cannot be opened or lacks XTEST.
  explicit XSession(const std::string& display_name);
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  Display* Raw() const { return display_; }
  // False once the connection has been lost (the server died or cut us off). Every later call
  // on a lost connection does nothing, so a test can go on to look at the program.
  bool Connected() const { return !connection_lost_; }
  Rect ScreenArea() const;

  // Replaces the server's resource database (RESOURCE_MANAGER on the root window), which
  // programs read when they connect, e.g. "Xft.dpi:\t144\n".
  void SetResources(std::string_view text);

  // Top-level windows whose WM_NAME or _NET_WM_NAME is `title`: children of the root, or the
  // clients inside window manager frames (see above).
  std::vector<Window> TopLevelWindows(std::string_view title, Visibility which);
  // The child of the root that holds `client`: the window manager's frame, or `client` itself
  // when nothing reparented it; std::nullopt for a window that is gone.
  std::optional<Window> FrameOf(Window client);
  // The window's outer rectangle in root coordinates (its border excluded).
  std::optional<Rect> Geometry(Window window);
  // The first viewable top-level window titled `title`, waiting for one up to `limit`.
  std::optional<Window> WaitForWindow(std::string_view title, milliseconds limit = kDeadline);
  // True once `window` is unmapped or destroyed, false if still viewable at `limit`.
  bool WaitUntilGone(Window window, milliseconds limit = kDeadline);
  bool Viewable(Window window);
  WindowTitles Titles(Window window);
  // The window's client area in root coordinates; std::nullopt for a window that is gone.
  std::optional<Rect> ClientArea(Window window);

  // Pixels of `area` (clipped to the screen) as shown now.
  Screenshot Capture(Rect area);
  Rgb PixelAt(Point point);

  // The user. Every call ends with XSync, so the server has taken the input when it returns.
  void MovePointer(Point point);
  void Click(Point point, unsigned int button = Button1);
  void ClickIn(Window window, Point client_point, unsigned int button = Button1);
  // Presses and releases `key` while holding the `held` keys, e.g. (XK_a, {XK_Control_L}).
  void PressKey(KeySym key, std::initializer_list<KeySym> held = {});
  // Types printable ASCII text (Shift where the keyboard map needs it); '\n' is Return.
  void TypeText(std::string_view text);
  // Types `key` even when no key of the keyboard carries it (any keysym, also ones that stand
  // for no character), by lending it a spare key code for one press.
  void TypeKeysym(KeySym key);
  // Puts `key` on a spare key code and leaves it there; returns the code. Throws
  // std::runtime_error when the keyboard has no spare code left.
  KeyCode LendKeysym(KeySym key);

  // The window manager.
  void Focus(Window window);
  // A close-box request: WM_PROTOCOLS carrying WM_DELETE_WINDOW.
  void RequestClose(Window window);

  // The clipboard, as another program that owns it and reads it.
  void OwnClipboard(std::string text);
  // True once a client has asked for and been sent the text since OwnClipboard, answering the
  // requests meanwhile; false if none asked within `limit`.
  bool WaitForClipboardRead(milliseconds limit = kDeadline);
  // True once another client has taken CLIPBOARD from us, false if not within `limit`.
  bool WaitForClipboardTaken(milliseconds limit = kDeadline);
  // The clipboard's text as UTF-8 (asked of whoever owns it, us included), or std::nullopt
  // when the owner refuses or does not answer within `limit`.
  std::optional<std::string> ConvertClipboard(milliseconds limit = kDeadline);

  // Puts kClipboardUntouched on the clipboard, runs `copy` (input that should make the
  // program copy), and returns the clipboard's text; kClipboardUntouched when the program did
  // not take the clipboard within `limit`. Throws std::runtime_error when the owner does not
  // answer a request for its text.
  std::string TextCopiedBy(const std::function<void()>& copy, milliseconds limit = kDeadline);
  // A field's text as a person reads it out: click into it, Ctrl+A, Ctrl+C.
  std::string ReadField(Window window, Point client_point, milliseconds limit = kDeadline);

 private:
  std::vector<Window> Children(Window window);
  bool HasTitle(Window window, std::string_view title);
  // `window` or a window up to `depth` levels below it that carries `title`, deepest first.
  std::optional<Window> TitledWithin(Window window, std::string_view title, int depth);
  void PumpEvents();
  void AnswerSelectionRequest(const XSelectionRequestEvent& request);
  void PressKeyCode(KeyCode key, std::initializer_list<KeySym> held);
  Rgb ToRgb(unsigned long pixel);

  Display* display_ = nullptr;
  Window root_ = 0;
  Window own_window_ = 0;  // owns our selections and receives converted text
  Atom clipboard_ = 0;
  Atom utf8_string_ = 0;
  Atom targets_ = 0;
  Atom text_ = 0;
  Atom incr_ = 0;
  Atom transfer_ = 0;
  Atom net_wm_name_ = 0;
  Atom wm_protocols_ = 0;
  Atom wm_delete_window_ = 0;
  std::string clipboard_text_;
  bool clipboard_owned_ = false;
  int clipboard_reads_ = 0;  // texts handed out since OwnClipboard
  std::optional<XSelectionEvent> selection_notify_;
  bool connection_lost_ = false;
};

}  // namespace test_support
