// Serves GLib's default main context from the toolkit's event loop, so D-Bus requests are
// answered while the window waits for input, and nothing wakes the program while idle.
#pragma once

#include <glib.h>

#include <functional>
#include <vector>

namespace platform::fltk::accessibility {

class GlibPump {
 public:
  // `after_each_turn` runs after every turn in which GLib dispatched something (a request may
  // have changed what the controls show), and once per loop turn anyway. What it throws goes to
  // `keep_failure`, called from a catch block, and not through the toolkit.
  GlibPump(std::function<void()> after_each_turn, std::function<void()> keep_failure);
  // Stops serving.
  ~GlibPump();
  GlibPump(const GlibPump&) = delete;
  GlibPump& operator=(const GlibPump&) = delete;

  // Takes GLib's default context and registers with the toolkit's loop. Returns false, and
  // serves nothing, when another thread owns the context.
  bool Start();
  // Unregisters from the toolkit's loop and lets go of the context; Start may follow.
  void Stop();

 private:
  static void OnToolkitCheck(void* pump);
  void WatchDescriptors();
  bool DispatchReady();
  void PrepareNext();
  void Turn();

  std::function<void()> after_each_turn_;
  std::function<void()> keep_failure_;
  GMainContext* context_ = nullptr;  // while serving
  std::vector<GPollFD> polled_;
  // Descriptors registered with the toolkit, with the conditions asked for.
  std::vector<GPollFD> watched_;
  gint max_priority_ = 0;
  bool prepared_ = false;
};

}  // namespace platform::fltk::accessibility
