// What the program tells its accessibility module about its windows and controls. The module
// (ATK and the AT-SPI bridge) is loaded only when the desktop asks for it, so the program links
// none of those libraries; the two halves are built from the same tree and meet only through
// the abstract classes below, handed over at start.
#pragma once

#include <X11/Xlib.h>

#include <span>
#include <string>

class Fl_Widget;
class Fl_Window;

namespace platform::fltk::accessibility {

enum class AccessibleKind { kPushButton, kEditField, kLabel, kImage };

// A control as a screen reader sees it; implemented by the control's peer.
class AccessibleControl {
 public:
  virtual AccessibleKind Kind() const noexcept = 0;
  // The toolkit widget showing the control; it lives as long as its window's record.
  virtual Fl_Widget& Widget() const noexcept = 0;
  virtual std::string AccessibleName() const = 0;
  virtual std::string AccessibleDescription() const { return {}; }
  // The label that names this control, or nullptr.
  virtual const AccessibleControl* LabelledBy() const noexcept { return nullptr; }
  // The push button whose run writes this field, or nullptr.
  virtual const AccessibleControl* GroupHead() const noexcept { return nullptr; }
  // How many times the program has set the field's whole text (a run writing its result), as
  // against the user's edits; 0 for other controls.
  virtual unsigned long TextWrites() const noexcept { return 0; }
  // Runs the control's action as a click does, from the toolkit's loop once the current request
  // has been answered (never inside it: a nested loop would keep the client waiting).
  virtual void PressLater() const {}

 protected:
  ~AccessibleControl() = default;
};

// What a window is to a screen reader: the program's own window, or a message box that alerts
// the user (its text is read out as it opens).
enum class AccessibleWindowRole { kFrame, kAlert };

// A top-level window and its controls in Tab order.
class AccessibleWindow {
 public:
  virtual AccessibleWindowRole Role() const noexcept { return AccessibleWindowRole::kFrame; }
  virtual Fl_Window& Window() const noexcept = 0;
  virtual std::string Caption() const = 0;
  virtual std::span<const AccessibleControl* const> Controls() const noexcept = 0;

 protected:
  ~AccessibleWindow() = default;
};

// Told by the program as windows come and go; implemented by the module.
class WindowListener {
 public:
  virtual void WindowAdded(const AccessibleWindow& window) = 0;
  // Called before the window and its widgets are destroyed.
  virtual void WindowRemoved(const AccessibleWindow& window) = 0;

 protected:
  ~WindowListener() = default;
};

// The program as the module sees it: implemented by the program's loader, which outlives the
// module's use of it (the module is told to stop first).
class Host {
 public:
  // The toolkit's X connection.
  virtual Display* XDisplay() const noexcept = 0;
  virtual const std::string& ProgramName() const noexcept = 0;
  // The program's one door for failures in calls from the toolkit: the module's toolkit
  // callbacks hand on what they catch through it. Call only from a catch block.
  virtual void KeepToolkitFailure() const noexcept = 0;
  // The windows screen readers may see; the span stays valid until the next listener call.
  virtual std::span<const AccessibleWindow* const> Windows() const noexcept = 0;
  // `listener` hears of windows coming and going from now on; nullptr stops that.
  virtual void Listen(WindowListener* listener) noexcept = 0;

 protected:
  ~Host() = default;
};

// The module's two exported functions, by these names. Start serves GLib from the toolkit's loop
// and starts the AT-SPI bridge on the host's windows; it returns false, with nothing left
// running, when GLib's default context belongs to another thread or the bridge does not start.
// Once per process. Stop detaches the module from the host and the toolkit's loop; the host may
// go after it. The module stays loaded: its types are registered with GLib.
inline constexpr const char kStartFunctionName[] = "rgb_accessibility_start";
using StartFunction = bool(Host& host);
inline constexpr const char kStopFunctionName[] = "rgb_accessibility_stop";
using StopFunction = void();
// Ends the bridge at once, removing what it keeps on disk (its socket): for a process about to
// end without its exit handlers (a lost display). Nothing of the module is used after.
inline constexpr const char kEndFunctionName[] = "rgb_accessibility_end";
using EndFunction = void();

}  // namespace platform::fltk::accessibility
