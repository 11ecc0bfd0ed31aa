// The root of the program's accessible tree and ATK's hooks into it: the application object (named
// after the program) whose children are the windows' frames, and the AtkUtil functions the AT-SPI
// bridge asks for the root and for its event listeners.
#pragma once

#include <atk/atk.h>

#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/fltk/accessibility/accessible_host.h"

namespace platform::fltk::accessibility {

class AccessibleTree final : public WindowListener {
 public:
  AccessibleTree() = default;
  // Detaches from the host; the objects stay with GLib and the bridge, which cannot be stopped.
  ~AccessibleTree();
  AccessibleTree(const AccessibleTree&) = delete;
  AccessibleTree& operator=(const AccessibleTree&) = delete;

  // Makes the tree of `host`'s windows, follows the host's windows from then on, and starts the
  // AT-SPI bridge on it. Returns false when the bridge does not start. Once per process.
  bool StartBridge(Host& host);
  // Stops following the host's windows.
  void Detach();

  // Reports focus and text changes to the bridge; does nothing before it started.
  void NoticeChanges();

  void WindowAdded(const AccessibleWindow& window) override;
  void WindowRemoved(const AccessibleWindow& window) override;

  // What ATK's hooks answer.
  AtkObject* Root() const noexcept { return root_; }
  const std::string& ToolkitVersion() const noexcept { return toolkit_version_; }
  std::span<AtkObject* const> Frames() const noexcept { return frames_; }
  guint AddGlobalEventListener(GSignalEmissionHook listener, const gchar* event_type) noexcept;
  void RemoveGlobalEventListener(guint id);

 private:
  void RenumberFrames();

  Host* host_ = nullptr;  // while following its windows
  AtkObject* root_ = nullptr;
  std::vector<AtkObject*> frames_;
  std::string toolkit_version_;
  // Listener id → (signal, emission hook), for the bridge to remove them again.
  std::map<guint, std::pair<guint, gulong>> listeners_;
  guint next_listener_ = 1;
  // A screen reader has just begun to listen for windows: it is told the active window and the
  // focused control at the next check.
  bool announce_ = false;
};

}  // namespace platform::fltk::accessibility
