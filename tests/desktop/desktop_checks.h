// Checks the desktop suites share: the screen showing exactly what it showed before, and keys
// reaching the program's focused field.
#pragma once

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "tests/support/deadline.h"
#include "tests/support/x_session.h"

namespace desktop {

// The first point where two shots of the same area differ.
inline std::optional<test_support::Point> FirstDifference(const test_support::Screenshot& a,
                                                          const test_support::Screenshot& b) {
  const test_support::Rect& area = a.Area();
  for (int y = area.y; y < area.y + area.height; ++y) {
    for (int x = area.x; x < area.x + area.width; ++x) {
      if (!(a.At({x, y}) == b.At({x, y}))) return test_support::Point{x, y};
    }
  }
  return std::nullopt;
}

// Waits until the screen shows exactly `expected` again over its area.
inline ::testing::AssertionResult ShowsAgain(
    test_support::XSession& session, const test_support::Screenshot& expected,
    test_support::milliseconds limit = test_support::kDeadline) {
  std::optional<test_support::Point> odd;
  std::optional<test_support::Screenshot> now;
  if (test_support::PollUntil(limit, [&] {
        now = session.Capture(expected.Area());
        return !(odd = FirstDifference(expected, *now));
      })) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "the screen differs at " << *odd << ": " << now->At(*odd)
                                       << " instead of " << expected.At(*odd);
}

// Repeats `keys` (input for the program's focused field that ends with Ctrl+C) until the
// program copies `expected`. A window manager may hold the keyboard for a moment after a click
// or a restore; keys pressed then never reach the program, so each try must be repeatable
// (select all before typing). Fails when the copy never comes out right within the deadline.
inline ::testing::AssertionResult KeysGiveCopy(test_support::XSession& session,
                                               const std::function<void()>& keys,
                                               const std::string& expected) {
  std::string copied;
  if (test_support::PollUntil(test_support::kDeadline, [&] {
        copied = session.TextCopiedBy(keys, test_support::milliseconds(500));
        return copied == expected;
      })) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "the focused field copied \"" << copied << "\" instead of \"" << expected << "\"";
}

// Selects all of the focused field and copies it.
inline void SelectAllAndCopy(test_support::XSession& session) {
  session.PressKey(XK_a, {XK_Control_L});
  session.PressKey(XK_c, {XK_Control_L});
}

}  // namespace desktop
