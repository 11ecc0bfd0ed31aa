#include "platform/fltk/accessibility_module/glib_pump.h"

#include <FL/Fl.H>
#include <poll.h>

#include <utility>

namespace platform::fltk::accessibility {
namespace {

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

// GLib's poll result maps onto poll()'s, field by field.
static_assert(sizeof(GPollFD) == sizeof(pollfd));

}  // namespace

GlibPump::GlibPump(std::function<void()> after_each_turn, std::function<void()> keep_failure)
    : after_each_turn_(std::move(after_each_turn)), keep_failure_(std::move(keep_failure)) {}

GlibPump::~GlibPump() { Stop(); }

bool GlibPump::Start() {
  if (context_ != nullptr) return true;
  GMainContext* context = g_main_context_default();
  if (!g_main_context_acquire(context)) return false;
  context_ = context;
  Fl::add_check(OnToolkitCheck, this);
  // The first turn is prepared now, so the toolkit's next wait already watches GLib.
  PrepareNext();
  return true;
}

void GlibPump::Stop() {
  if (context_ == nullptr) return;
  Fl::remove_check(OnToolkitCheck, this);
  Fl::remove_timeout(WakeAfterTimeout, this);
  for (const GPollFD& old : watched_) Fl::remove_fd(old.fd);
  watched_.clear();
  polled_.clear();
  prepared_ = false;
  g_main_context_release(std::exchange(context_, nullptr));
}

// The toolkit walks its descriptor list while it calls descriptor callbacks, so registrations
// change only here, in the check callback.
void GlibPump::WatchDescriptors() {
  for (const GPollFD& old : watched_) {
    bool kept = false;
    for (const GPollFD& now : polled_) kept |= now.fd == old.fd && now.events == old.events;
    if (!kept) Fl::remove_fd(old.fd);
  }
  for (const GPollFD& now : polled_) {
    bool known = false;
    for (const GPollFD& old : watched_) known |= now.fd == old.fd && now.events == old.events;
    // The toolkit waits with select(), which cannot watch descriptors from 1024 up.
    if (!known && now.fd < FD_SETSIZE) Fl::add_fd(now.fd, ToolkitConditions(now.events), Wake);
  }
  watched_ = polled_;
}

// Finishes the turn prepared last time: what is ready now is dispatched.
bool GlibPump::DispatchReady() {
  if (!prepared_) return false;
  prepared_ = false;
  if (!polled_.empty()) poll(reinterpret_cast<pollfd*>(polled_.data()), polled_.size(), 0);
  const gboolean ready = g_main_context_check(context_, max_priority_, polled_.data(),
                                              static_cast<gint>(polled_.size()));
  if (ready) g_main_context_dispatch(context_);
  return ready;
}

// Prepares the next turn: which descriptors to watch and how long the toolkit may sleep.
void GlibPump::PrepareNext() {
  g_main_context_prepare(context_, &max_priority_);
  gint timeout_ms = -1;
  polled_.resize(8);
  while (true) {
    const gint count = g_main_context_query(context_, max_priority_, &timeout_ms, polled_.data(),
                                            static_cast<gint>(polled_.size()));
    if (static_cast<std::size_t>(count) <= polled_.size()) {
      polled_.resize(static_cast<std::size_t>(count));
      break;
    }
    polled_.resize(static_cast<std::size_t>(count));
  }
  prepared_ = true;
  WatchDescriptors();
  Fl::remove_timeout(WakeAfterTimeout, this);
  if (timeout_ms >= 0) Fl::add_timeout(timeout_ms / 1000.0, WakeAfterTimeout, this);
}

void GlibPump::Turn() {
  // Dispatching may make more work ready at once (a reply queued by a handler); such turns are
  // served now, without waiting, a few at a time so the toolkit's own events keep flowing.
  for (int turn = 0; turn < 4 && DispatchReady(); ++turn) {
    after_each_turn_();
    PrepareNext();
  }
  after_each_turn_();
  PrepareNext();
}

void GlibPump::OnToolkitCheck(void* data) {
  auto* pump = static_cast<GlibPump*>(data);
  try {
    pump->Turn();
  } catch (...) {
    pump->keep_failure_();
  }
}

}  // namespace platform::fltk::accessibility
