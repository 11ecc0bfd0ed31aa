// Serves screen readers when the desktop asks for it. Once the first frame is on screen, and only
// when a session bus exists and NO_AT_BRIDGE is not 1, the desktop's accessibility status is
// watched (status_watch.h); the first time it is on, the accessibility module (ATK, the AT-SPI
// bridge, GLib) is loaded and started. Nothing is loaded or spawned otherwise.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/fltk/accessibility/accessible_host.h"
#include "platform/fltk/accessibility/end_signals.h"
#include "platform/fltk/accessibility/status_watch.h"

namespace platform::fltk::accessibility {

// Whether the environment allows accessibility at all: NO_AT_BRIDGE is not "1", and a session bus
// is named (DBUS_SESSION_BUS_ADDRESS) or sits at its standard place ($XDG_RUNTIME_DIR/bus).
bool SessionCouldAskForAccessibility();

// The program's side of accessibility, for one session: the windows screen readers may see, the
// status watch, and the module once loaded, which it is the module's host for.
class AccessibilityLoader final : public Host {
 public:
  // For the toolkit's connection `display`; the module names the application `program_name`.
  AccessibilityLoader(Display* display, std::string program_name);
  // Stops the module (it stays loaded), then the watch. Every window must be gone.
  ~AccessibilityLoader();
  AccessibilityLoader(const AccessibilityLoader&) = delete;
  AccessibilityLoader& operator=(const AccessibilityLoader&) = delete;

  // Called when a window's first frame is on screen: the first call schedules the watch.
  void FirstFrameShown();

  // Windows that screen readers may see. A window is added when its peer exists and removed
  // before its widgets are destroyed.
  void AddWindow(const AccessibleWindow& window);
  void RemoveWindow(const AccessibleWindow& window);

  // Whether the module was loaded and started.
  bool Serving() const noexcept { return serving_; }
  // Whether a signal asked the program to end while it served (end_signals.h): nested loops end.
  bool Ending() const noexcept { return end_signals_ != nullptr && end_signals_->Came(); }
  // For a process about to end without its exit handlers: the bridge goes at once, with its
  // socket. Safe to call at any time, also more than once.
  void EndNow() noexcept;

  Display* XDisplay() const noexcept override { return display_; }
  const std::string& ProgramName() const noexcept override { return program_name_; }
  void KeepToolkitFailure() const noexcept override;
  std::span<const AccessibleWindow* const> Windows() const noexcept override { return windows_; }
  void Listen(WindowListener* listener) noexcept override { listener_ = listener; }

 private:
  static void StartWatching(void* loader);
  void LoadModule();

  Display* display_;
  std::string program_name_;
  bool allowed_;
  bool watch_asked_ = false;
  std::vector<const AccessibleWindow*> windows_;
  WindowListener* listener_ = nullptr;
  StatusWatch watch_;
  // The loaded module's stop function, once it started; the module stays loaded for the rest of
  // the run, since its objects are registered with GLib.
  StopFunction* stop_module_ = nullptr;
  EndFunction* end_module_ = nullptr;
  bool serving_ = false;
  // While serving: the signals that end the program from outside end it as Exit does.
  std::unique_ptr<EndSignals> end_signals_;
};

}  // namespace platform::fltk::accessibility
