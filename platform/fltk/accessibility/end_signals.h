// The signals that end a program from outside (SIGTERM at logout, SIGINT from a terminal, SIGHUP
// when the terminal goes), taken while screen readers are served: the program then ends as Exit
// ends it, through its loop, so the accessibility bridge removes its socket as it goes. Without a
// screen reader the signals keep their default action.
#pragma once

#include <csignal>
#include <functional>

namespace platform::fltk::accessibility {

class EndSignals {
 public:
  // From now on the three signals run `on_end` from the toolkit's loop (once per signal, never
  // inside the handler). Once per process at a time.
  explicit EndSignals(std::function<void()> on_end);
  // Puts the signals' previous actions back.
  ~EndSignals();
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  // Whether one of the signals came: nested loops (an error box) end on it too.
  bool Came() const noexcept { return came_; }

 private:
  static void OnReadable(int descriptor, void* signals);

  std::function<void()> on_end_;
  int pipe_[2] = {-1, -1};
  struct sigaction previous_[3] = {};
  bool came_ = false;
};

}  // namespace platform::fltk::accessibility
