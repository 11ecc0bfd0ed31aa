/*
 * Turns a signal into a callback run from FLTK's loop. The handler only writes a byte to a pipe;
 * the loop sees the read end become readable, and OnReadable empties it and calls on_end_. Setup
 * publishes end_pipe before installing the handlers, and teardown undoes this in reverse.
 */
#include "platform/fltk/accessibility/end_signals.h"

#include <FL/Fl.H>
#include <fcntl.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <iterator>
#include <utility>

#include "platform/fltk/toolkit_entry.h"

namespace platform::fltk::accessibility {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// A signal handler can reach nothing but a variable of this kind: the write end of the pipe the
// loop watches (the "self-pipe"), or -1.
volatile sig_atomic_t end_pipe = -1;

void OnSignal(int signal) {
  // The interrupted code may be about to read errno, which write can change.
  const int saved = errno;
  const char number = static_cast<char>(signal);
  if (end_pipe >= 0) {
    [[maybe_unused]] const ssize_t written = write(end_pipe, &number, 1);
  }
  errno = saved;
}

}  // namespace

EndSignals::EndSignals(std::function<void()> on_end) : on_end_(std::move(on_end)) {
  assert(end_pipe < 0 && "one watch of the end signals at a time");
  // The toolkit's select() cannot watch descriptors from 1024 up.
  if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0 || pipe_[0] >= FD_SETSIZE) {
    if (pipe_[0] >= 0) close(pipe_[0]);
    if (pipe_[1] >= 0) close(pipe_[1]);
    // With -1 here the destructor does nothing, and the signals keep their previous actions.
    pipe_[0] = pipe_[1] = -1;
    return;
  }
  end_pipe = pipe_[1];
  Fl::add_fd(pipe_[0], FL_READ, OnReadable, this);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], &action, &previous_[i]);
  }
}

EndSignals::~EndSignals() {
  if (pipe_[0] < 0) return;
  // The handlers go first, so none writes to a closed descriptor.
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], &previous_[i], nullptr);
  }
  end_pipe = -1;
  Fl::remove_fd(pipe_[0]);
  close(pipe_[0]);
  close(pipe_[1]);
}

void EndSignals::OnReadable(int descriptor, void* data) {
  auto* signals = static_cast<EndSignals*>(data);
  // With 20 bytes waiting, reads of 16 and 4 empty the pipe and on_end_ runs once.
  char numbers[16];
  bool came = false;
  while (read(descriptor, numbers, sizeof numbers) > 0) came = true;
  if (!came) return;
  signals->came_ = true;
  CallFromToolkit([signals] { signals->on_end_(); });
}

}  // namespace platform::fltk::accessibility
