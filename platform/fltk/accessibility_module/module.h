// The accessibility module's state, in one object: the host it serves, GLib served from the
// toolkit's loop, the accessible tree, and the bridge's key listeners. rgb_accessibility_start
// makes it; it then lives until the process ends, since GLib and the AT-SPI bridge keep what it
// made and neither can be shut down. rgb_accessibility_stop detaches it from the host and the
// toolkit's loop, in the reverse order of the start: keys are no longer offered, the tree stops
// following the windows, then GLib is no longer served.
#pragma once

#include <X11/Xlib.h>

#include "platform/fltk/accessibility/accessible_host.h"
#include "platform/fltk/accessibility_module/atk_root.h"
#include "platform/fltk/accessibility_module/glib_pump.h"
#include "platform/fltk/accessibility_module/key_listeners.h"

namespace platform::fltk::accessibility {

class Module {
 public:
  explicit Module(Host& host);
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // Serves GLib, then starts the bridge; false (and nothing left running) when either fails.
  bool Start();
  void Stop();

  AccessibleTree& Tree() noexcept { return tree_; }
  KeyListeners& Keys() noexcept { return keys_; }
  // The toolkit's connection; nullptr once stopped.
  Display* XDisplay() const noexcept { return host_ != nullptr ? host_->XDisplay() : nullptr; }

 private:
  void KeepFailure() noexcept;

  Host* host_;  // nullptr once stopped
  GlibPump pump_;
  AccessibleTree tree_;
  KeyListeners keys_;
};

// The module once started. For ATK's and GObject's callbacks, which carry no data of ours.
Module& RunningModule() noexcept;

}  // namespace platform::fltk::accessibility
