// Waiting on a condition with a deadline: every wait of the suites that drive a real display
// goes through here, so a fault shows as a failed wait rather than a hung test.
#pragma once

#include <chrono>
#include <thread>

namespace test_support {

using std::chrono::milliseconds;

// Long enough for a loaded two-core machine running tests in parallel; a healthy run never
// comes near it.
inline constexpr milliseconds kDeadline{15000};

// Calls `condition` every `pause` (a few milliseconds unless told) until it returns true
// (result: true) or `limit` has passed (result: false). The condition runs at least once, also
// after the deadline has passed.
template <typename Condition>
bool PollUntil(milliseconds limit, Condition condition, milliseconds pause = milliseconds(5)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (true) {
    const bool past_deadline = std::chrono::steady_clock::now() >= end;
    if (condition()) return true;
    if (past_deadline) return false;
    std::this_thread::sleep_for(pause);
  }
}

}  // namespace test_support
