#include "platform/fltk/toolkit_entry.h"

#include <FL/Fl.H>

#include <cassert>

#include "platform/forms/application.h"

namespace platform::fltk {
namespace {

// The first failure of each kind since the last hand-on. Later ones in the same turn of the loop
// are almost always the first seen again (each widget's draw failing for the same want), and a
// list of them would need memory when it is shortest.
struct KeptFailures {
  std::exception_ptr fatal;
  std::exception_ptr other;
};
KeptFailures kept;

// Set as the toolkit's idle function while a failure is kept: the toolkit's wait then polls
// instead of blocking, even when the failure happened while it drew, just before it would block.
void StopWaiting() {}

}  // namespace

void KeepToolkitFailure() noexcept {
  assert(std::current_exception() != nullptr);
  // Sorted by a nested try rather than by rethrowing later, which would need memory.
  std::exception_ptr* slot = &kept.other;
  try {
    throw;
  } catch (const CannotGoOn&) {
    slot = &kept.fatal;
  } catch (...) {
  }
  if (!*slot) *slot = std::current_exception();
  // An idle function of any kind keeps the wait from blocking; the toolkit's own idle list
  // sets one while it has entries, and that one is left alone.
  if (Fl::idle == nullptr) Fl::set_idle(StopWaiting);
}

void WaitForToolkitEvents() {
  Fl::wait();
  if (Fl::idle == StopWaiting) Fl::set_idle(nullptr);
}

bool ToolkitCannotGoOn() noexcept { return static_cast<bool>(kept.fatal); }

void HandOnToolkitFailure() {
  KeptFailures failures = std::exchange(kept, KeptFailures{});
  if (failures.fatal) std::rethrow_exception(failures.fatal);
  if (!failures.other) return;
  if (Application == nullptr) std::rethrow_exception(failures.other);
  Application->HandleException(failures.other);
}

}  // namespace platform::fltk
