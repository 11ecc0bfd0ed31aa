// A child process of a test: started with the environment (the test's own, whose home is a
// private one: test_home.h), arguments, name (argv[0]), standard streams and resource limits the
// test chooses; its standard error (and output) kept in memory;
// its exit awaited with a deadline; killed when the owner goes away.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/deadline.h"

namespace test_support {

struct ExitStatus {
  int code = -1;   // exit code when the process returned or called exit, else -1
  int signal = 0;  // the signal that ended it, else 0
  bool operator==(const ExitStatus&) const = default;
};
std::ostream& operator<<(std::ostream& out, const ExitStatus& status);

// A standard stream of the child (0, 1 or 2) and what it is connected to.
enum class Stream {
  kDefault,   // input: /dev/null; output: the test's own; error: kept in memory
  kCaptured,  // kept in memory (for output and error)
  kNull,      // /dev/null
  kClosed,    // no descriptor at all: the child starts with it closed
};

struct ResourceLimit {
  int resource;  // RLIMIT_AS, RLIMIT_NOFILE, ...
  rlim_t soft;
  rlim_t hard;
};

struct LaunchSpec {
  std::string program;  // a path, or a name looked up in PATH
  std::vector<std::string> arguments{};
  // Changes to the test's own environment: a value sets the variable, std::nullopt removes it.
  std::map<std::string, std::optional<std::string>> environment{};
  // The name the child sees as argv[0]; the program's own text when unset.
  std::optional<std::string> argv0{};
  Stream input = Stream::kDefault;
  Stream output = Stream::kDefault;
  Stream error = Stream::kDefault;
  // Set in the child before the program starts.
  std::vector<ResourceLimit> limits{};
  // When set, this descriptor of the test becomes descriptor 3 of the child.
  std::optional<int> descriptor_3{};
  // When set, the child gets this signal as soon as the thread that started it ends (also when
  // the test process crashes or is killed), so that it cannot outlive the test.
  std::optional<int> signal_when_starter_ends{};
};

class ChildProcess {
 public:
  // Throws std::runtime_error when the process cannot be started (also when the program is
  // not found or cannot be executed).
  explicit ChildProcess(const LaunchSpec& launch);
  ~ChildProcess();  // kills a process still running and reaps it
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  bool Running();
  // The exit status once the process has ended, or std::nullopt if it still runs at `limit`.
  std::optional<ExitStatus> WaitForExit(milliseconds limit);
  // Sends `signal`, then waits (up to `limit`) for the end; SIGKILL follows if it outlives that.
  ExitStatus Stop(int signal, milliseconds limit);
  // Everything the process has written so far to its standard error, or output, where they are
  // kept in memory ("" otherwise).
  std::string StandardError() const;
  std::string StandardOutput() const;

 private:
  bool Reap(bool block);

  pid_t pid_ = -1;
  int standard_output_ = -1;  // memfds shared with the child, or -1
  int standard_error_ = -1;
  std::optional<ExitStatus> exit_status_;
};

}  // namespace test_support
