#include "platform/fltk/accessibility/glib_pump.h"

#include <FL/Fl.H>
#include <glib.h>
#include <poll.h>

#include <vector>

namespace platform::fltk::accessibility {
namespace {

struct Pump {
  GMainContext* context = nullptr;
  std::vector<GPollFD> polled;
  // Descriptors registered with the toolkit, with the conditions asked for.
  std::vector<GPollFD> watched;
  gint max_priority = 0;
  bool prepared = false;
  void (*after_each_turn)() = nullptr;
  void (*keep_failure)() noexcept = nullptr;
};

Pump pump;

// The toolkit only has to wake up; the check after its wait does the work.
void Wake(int, void*) {}
void WakeAfterTimeout(void*) {}

int ToolkitConditions(gushort events) {
  int conditions = 0;
  if (events & (G_IO_IN | G_IO_HUP | G_IO_ERR)) conditions |= FL_READ;
  if (events & G_IO_OUT) conditions |= FL_WRITE;
  if (events & G_IO_PRI) conditions |= FL_EXCEPT;
  return conditions;
}

// The toolkit walks its descriptor list while it calls descriptor callbacks, so registrations
// change only here, in the check callback.
void WatchDescriptors() {
  for (const GPollFD& old : pump.watched) {
    bool kept = false;
    for (const GPollFD& now : pump.polled) kept |= now.fd == old.fd && now.events == old.events;
    if (!kept) Fl::remove_fd(old.fd);
  }
  for (const GPollFD& now : pump.polled) {
    bool known = false;
    for (const GPollFD& old : pump.watched) known |= now.fd == old.fd && now.events == old.events;
    // The toolkit waits with select(), which cannot watch descriptors from 1024 up.
    if (!known && now.fd < FD_SETSIZE) Fl::add_fd(now.fd, ToolkitConditions(now.events), Wake);
  }
  pump.watched = pump.polled;
}

// Finishes the turn prepared last time: what is ready now is dispatched.
bool DispatchReady() {
  if (!pump.prepared) return false;
  pump.prepared = false;
  if (!pump.polled.empty()) {
    poll(reinterpret_cast<pollfd*>(pump.polled.data()), pump.polled.size(), 0);
  }
  const gboolean ready = g_main_context_check(pump.context, pump.max_priority, pump.polled.data(),
                                              static_cast<gint>(pump.polled.size()));
  if (ready) g_main_context_dispatch(pump.context);
  return ready;
}

// Prepares the next turn: which descriptors to watch and how long the toolkit may sleep.
void PrepareNext() {
  g_main_context_prepare(pump.context, &pump.max_priority);
  gint timeout_ms = -1;
  pump.polled.resize(8);
  while (true) {
    const gint count =
        g_main_context_query(pump.context, pump.max_priority, &timeout_ms, pump.polled.data(),
                             static_cast<gint>(pump.polled.size()));
    if (static_cast<std::size_t>(count) <= pump.polled.size()) {
      pump.polled.resize(static_cast<std::size_t>(count));
      break;
    }
    pump.polled.resize(static_cast<std::size_t>(count));
  }
  pump.prepared = true;
  WatchDescriptors();
  Fl::remove_timeout(WakeAfterTimeout);
  if (timeout_ms >= 0) Fl::add_timeout(timeout_ms / 1000.0, WakeAfterTimeout);
}

// GLib's poll result maps onto poll()'s, field by field.
static_assert(sizeof(GPollFD) == sizeof(pollfd));

void OnToolkitCheck(void*) {
  try {
    // Dispatching may make more work ready at once (a reply queued by a handler); such turns
    // are served now, without waiting, a few at a time so the toolkit's own events keep flowing.
    for (int turn = 0; turn < 4 && DispatchReady(); ++turn) {
      if (pump.after_each_turn != nullptr) pump.after_each_turn();
      PrepareNext();
    }
    if (pump.after_each_turn != nullptr) pump.after_each_turn();
    PrepareNext();
  } catch (...) {
    pump.keep_failure();
  }
}

}  // namespace

void ServeGlibFromToolkit(void (*after_each_turn)(), void (*keep_failure)() noexcept) {
  if (pump.context != nullptr) return;
  pump.context = g_main_context_default();
  g_main_context_acquire(pump.context);
  pump.after_each_turn = after_each_turn;
  pump.keep_failure = keep_failure;
  Fl::add_check(OnToolkitCheck);
  // The first turn is prepared now, so the toolkit's next wait already watches GLib.
  PrepareNext();
}

}  // namespace platform::fltk::accessibility
