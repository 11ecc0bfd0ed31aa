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

// Keeps the exception being handled for HandOnToolkitFailure and makes the toolkit's wait
// return promptly. Call only from a catch block.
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

// Waits for events and dispatches them; returns early once a call from the toolkit has failed.
void WaitForToolkitEvents();

// Whether a kept failure means the program cannot go on. Nested loops (a modal box) end on it,
// so the failure reaches the main loop.
bool ToolkitCannotGoOn() noexcept;

// Passes on what calls from the toolkit threw since the last time: rethrows a failure after which
// the program cannot go on; hands any other to the application's exception handler.
void HandOnToolkitFailure();

}  // namespace platform::fltk
