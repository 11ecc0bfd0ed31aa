// A child process of a test: started with posix_spawn, its standard error kept in memory, its
// exit awaited with a deadline, and killed when the owner goes away.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/poll.h"

namespace e2e {

struct ExitStatus {
  int code = -1;   // exit code when the process returned or called exit, else -1
  int signal = 0;  // the signal that ended it, else 0
  bool operator==(const ExitStatus&) const = default;
};
std::ostream& operator<<(std::ostream& out, const ExitStatus& status);

struct LaunchSpec {
  std::string program;  // a path, or a name looked up in PATH
  std::vector<std::string> arguments{};
  // Changes to the test's own environment: a value sets the variable, std::nullopt removes it.
  std::map<std::string, std::optional<std::string>> environment{};
  // When set, this descriptor of the test becomes descriptor 3 of the child.
  std::optional<int> descriptor_3{};
};

class ChildProcess {
 public:
  // Throws std::runtime_error when the process cannot be spawned. Standard input reads from
  // /dev/null; standard output is the test's own.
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
  // Everything the process has written to its standard error so far.
  std::string StandardError() const;

 private:
  bool Reap(bool block);

  pid_t pid_ = -1;
  int standard_error_ = -1;  // a memfd shared with the child
  std::optional<ExitStatus> exit_status_;
};

}  // namespace e2e
