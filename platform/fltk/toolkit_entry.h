// The one door through which the toolkit calls our code. FLTK is not written for exceptions:
// one unwinding through its frames would leave its state half-changed. So every callback,
// draw(), handle(), hook and event handler of ours runs inside CallFromToolkit, which keeps
// what the call throws and returns to the toolkit at once. Once the toolkit's wait has returned
// to our own loop, HandOnToolkitFailure passes the failure on: to the application's handler
// (the error box), or, when the program cannot go on, out of the message loop to the entry.
#pragma once

#include <exception>
#include <type_traits>
#include <utility>

#include "platform/system/exception.h"

namespace platform::fltk {

// A failure after which the program cannot go on (no memory for the image, fonts that cannot be
// loaded). It leaves the message loop, and the entry ends the program with its message.
class CannotGoOn : public Exception {
 public:
  using Exception::Exception;
};

// What calls from the toolkit threw since the last hand-on: the first failure of each kind.
// Later ones in the same turn of the loop are almost always the first seen again (each widget's
// draw failing for the same want), and a list of them would need memory when it is shortest.
// The backend's session owns one; the functions below reach it.
class ToolkitFailures {
 public:
  ToolkitFailures() = default;
  // Lets go of the toolkit's idle function if it set it.
  ~ToolkitFailures();
  ToolkitFailures(const ToolkitFailures&) = delete;
  ToolkitFailures& operator=(const ToolkitFailures&) = delete;

  // Keeps the exception being handled and makes the toolkit's wait return promptly. Call only
  // from a catch block.
  void Keep() noexcept;
  bool CannotGoOn() const noexcept { return static_cast<bool>(fatal_); }
  // Rethrows a failure after which the program cannot go on; hands any other to the
  // application's exception handler (rethrows it when there is no application).
  void HandOn();
  void WaitForEvents();

 private:
  std::exception_ptr fatal_;
  std::exception_ptr other_;
};

// Keeps the exception being handled for HandOnToolkitFailure and makes the toolkit's wait
// return promptly. Call only from a catch block, while the backend's session is open.
void KeepToolkitFailure() noexcept;

// Runs `action` for the toolkit. What it throws is kept, and `on_failure` goes back to the
// toolkit instead of its result.
template <typename Action, typename Result = std::invoke_result_t<Action&>>
Result CallFromToolkit(Action&& action, Result on_failure) noexcept {
  try {
    return action();
  } catch (...) {
    KeepToolkitFailure();
    return on_failure;
  }
}

template <typename Action>
void CallFromToolkit(Action&& action) noexcept {
  static_assert(std::is_void_v<std::invoke_result_t<Action&>>, "give the value for a failure");
  try {
    action();
  } catch (...) {
    KeepToolkitFailure();
  }
}

// The three below act on the open session's failures, as ToolkitFailures's members do.

// Waits for events and dispatches them; returns early once a call from the toolkit has failed.
void WaitForToolkitEvents();

// Whether a kept failure means the program cannot go on. Nested loops (a modal box) end on it,
// so the failure reaches the main loop.
bool ToolkitCannotGoOn() noexcept;

// Passes on what calls from the toolkit threw since the last time: rethrows a failure after which
// the program cannot go on; hands any other to the application's exception handler.
void HandOnToolkitFailure();

}  // namespace platform::fltk
