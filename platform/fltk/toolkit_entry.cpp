#include "platform/fltk/toolkit_entry.h"

#include <FL/Fl.H>

#include <cassert>

#include "platform/fltk/session.h"
#include "platform/forms/application.h"

namespace platform::fltk {
namespace {

// Set as the toolkit's idle function while a failure is kept: the toolkit's wait then polls
// instead of blocking, even when the failure happened while it drew, just before it would block.
void StopWaiting() {}

ToolkitFailures& SessionFailures() noexcept {
  Session* session = Session::Current();
  assert(session != nullptr && "a call from the toolkit outside the backend's session");
  return session->Failures();
}

}  // namespace

ToolkitFailures::~ToolkitFailures() {
  if (Fl::idle == StopWaiting) Fl::set_idle(nullptr);
}

void ToolkitFailures::Keep() noexcept {
  assert(std::current_exception() != nullptr);
  // Sorted by a nested try rather than by rethrowing later, which would need memory.
  std::exception_ptr* slot = &other_;
  try {
    throw;
  } catch (const fltk::CannotGoOn&) {
    slot = &fatal_;
  } catch (...) {
  }
  if (!*slot) *slot = std::current_exception();
  // An idle function of any kind keeps the wait from blocking; the toolkit's own idle list
  // sets one while it has entries, and that one is left alone.
  if (Fl::idle == nullptr) Fl::set_idle(StopWaiting);
}

void ToolkitFailures::WaitForEvents() {
  Fl::wait();
  if (Fl::idle == StopWaiting) Fl::set_idle(nullptr);
}

void ToolkitFailures::HandOn() {
  const std::exception_ptr fatal = std::exchange(fatal_, nullptr);
  const std::exception_ptr other = std::exchange(other_, nullptr);
  if (fatal) std::rethrow_exception(fatal);
  if (!other) return;
  if (Application == nullptr) std::rethrow_exception(other);
  Application->HandleException(other);
}

void KeepToolkitFailure() noexcept { SessionFailures().Keep(); }

void WaitForToolkitEvents() { SessionFailures().WaitForEvents(); }

bool ToolkitCannotGoOn() noexcept { return SessionFailures().CannotGoOn(); }

void HandOnToolkitFailure() { SessionFailures().HandOn(); }

}  // namespace platform::fltk
