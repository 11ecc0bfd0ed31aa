#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "tests/support/deadline.h"
#include "tests/support/test_home.h"

namespace test_support {

namespace {

// The test's environment, its own home included (test_home.h), with `changes` made.
std::vector<std::string> MergedEnvironment(
    const std::map<std::string, std::optional<std::string>>& changes) {
  [[maybe_unused]] const std::filesystem::path& home = TestHomeFolder();
  std::vector<std::string> merged;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    if (!changes.contains(name)) merged.push_back(text);
  }
  for (const auto& [name, value] : changes) {
    if (value) merged.push_back(name + "=" + *value);
  }
  return merged;
}

std::vector<char*> PointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// A descriptor moved to 10 or above, so that putting descriptors 0 to 3 in place in the child
// never overwrites it; throws for a failed open (-1).
int High(int descriptor) {
  if (descriptor < 0) throw std::runtime_error("cannot open a descriptor for a child process");
  const int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, 10);
  close(descriptor);
  if (moved < 0) throw std::runtime_error("cannot move a descriptor");
  return moved;
}

// A memfd rather than a pipe: the child can never block on a full pipe that nobody reads, and
// the text stays readable after the child has ended.
int MemoryFile(const char* name) { return High(memfd_create(name, MFD_CLOEXEC)); }

std::string ReadAll(int descriptor) {
  std::string text;
  if (descriptor < 0) return text;
  char buffer[4096];
  off_t offset = 0;
  while (true) {
    const ssize_t count = pread(descriptor, buffer, sizeof buffer, offset);
    if (count <= 0) break;
    text.append(buffer, static_cast<std::size_t>(count));
    offset += count;
  }
  return text;
}

// In the child, between fork and exec: only calls that are safe there. Reports errno through
// `report` (close-on-exec, so a successful exec closes it unwritten) and ends.
[[noreturn]] void Fail(int report) {
  const int error = errno;
  [[maybe_unused]] const ssize_t written = write(report, &error, sizeof error);
  _exit(127);
}

// Puts `what` on standard descriptor `target`: `memory` for a captured stream, `null` for
// /dev/null; closes it for Stream::kClosed; leaves it as it is for the test's own stream.
void Connect(int target, Stream what, int memory, int null, int report) {
  switch (what) {
    case Stream::kClosed:
      close(target);
      return;
    case Stream::kNull:
      if (dup2(null, target) < 0) Fail(report);
      return;
    case Stream::kCaptured:
    case Stream::kDefault:
      if (memory >= 0 && dup2(memory, target) < 0) Fail(report);
      return;
  }
}

// The descriptors a start holds, closed when it ends however it ends.
struct Descriptors {
  int output = -1;
  int error = -1;
  int null = -1;
  int report_read = -1;
  int report_write = -1;
  Descriptors() = default;
  Descriptors(const Descriptors&) = delete;
  Descriptors& operator=(const Descriptors&) = delete;
  ~Descriptors() {
    for (const int descriptor : {output, error, null, report_read, report_write}) {
      if (descriptor >= 0) close(descriptor);
    }
  }
};

}  // namespace

std::ostream& operator<<(std::ostream& out, const ExitStatus& status) {
  if (status.signal != 0) return out << "killed by signal " << status.signal;
  return out << "exit code " << status.code;
}

ChildProcess::ChildProcess(const LaunchSpec& launch) {
  // Everything the child needs is prepared here: after fork only async-signal-safe calls.
  std::vector<std::string> argument_texts{launch.argv0.value_or(launch.program)};
  argument_texts.insert(argument_texts.end(), launch.arguments.begin(), launch.arguments.end());
  std::vector<std::string> environment_texts = MergedEnvironment(launch.environment);
  std::vector<char*> arguments = PointersTo(argument_texts);
  std::vector<char*> environment = PointersTo(environment_texts);
  const Stream input = launch.input == Stream::kDefault ? Stream::kNull : launch.input;
  const bool capture_error = launch.error == Stream::kCaptured || launch.error == Stream::kDefault;

  Descriptors own;  // closed on every way out of here; the memfds are kept on success
  if (launch.output == Stream::kCaptured) own.output = MemoryFile("test-child-stdout");
  if (capture_error) own.error = MemoryFile("test-child-stderr");
  own.null = High(open("/dev/null", O_RDWR | O_CLOEXEC));
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  own.report_read = High(report[0]);
  own.report_write = High(report[1]);
  const pid_t parent = getpid();

  pid_ = fork();
  if (pid_ == 0) {
    const int to_parent = own.report_write;
    if (launch.signal_when_starter_ends) {
      if (prctl(PR_SET_PDEATHSIG, *launch.signal_when_starter_ends) != 0) Fail(to_parent);
      if (getppid() != parent) _exit(127);  // the starter has gone already
    }
    if (launch.descriptor_3) {
      // dup2 onto itself would keep the close-on-exec flag.
      if (*launch.descriptor_3 == 3 ? fcntl(3, F_SETFD, 0) < 0
                                    : dup2(*launch.descriptor_3, 3) < 0) {
        Fail(to_parent);
      }
    }
    Connect(STDIN_FILENO, input, -1, own.null, to_parent);
    Connect(STDOUT_FILENO, launch.output, own.output, own.null, to_parent);
    Connect(STDERR_FILENO, launch.error, own.error, own.null, to_parent);
    for (const ResourceLimit& limit : launch.limits) {
      const rlimit value{limit.soft, limit.hard};
      if (setrlimit(limit.resource, &value) != 0) Fail(to_parent);
    }
    // The test may ignore SIGPIPE; the program starts with the default disposition.
    signal(SIGPIPE, SIG_DFL);
    execvpe(launch.program.c_str(), arguments.data(), environment.data());
    Fail(to_parent);
  }
  const int fork_error = errno;
  close(own.report_write);
  own.report_write = -1;
  if (pid_ < 0) {
    throw std::runtime_error("cannot fork for " + launch.program + ": " +
                             std::strerror(fork_error));
  }
  int child_error = 0;
  ssize_t count;
  do {
    count = read(own.report_read, &child_error, sizeof child_error);
  } while (count < 0 && errno == EINTR);
  if (count > 0) {
    Reap(true);
    throw std::runtime_error("cannot start " + launch.program + ": " + std::strerror(child_error));
  }
  standard_output_ = std::exchange(own.output, -1);
  standard_error_ = std::exchange(own.error, -1);
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !exit_status_) {
    kill(pid_, SIGKILL);
    Reap(true);
  }
  if (standard_output_ >= 0) close(standard_output_);
  if (standard_error_ >= 0) close(standard_error_);
}

bool ChildProcess::Reap(bool block) {
  if (exit_status_) return true;
  int status = 0;
  pid_t result;
  do {
    result = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (result < 0 && errno == EINTR);
  if (result != pid_) return false;
  ExitStatus ended;
  if (WIFEXITED(status)) ended.code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ended.signal = WTERMSIG(status);
  exit_status_ = ended;
  return true;
}

bool ChildProcess::Running() { return !Reap(false); }

std::optional<ExitStatus> ChildProcess::WaitForExit(milliseconds limit) {
  PollUntil(limit, [this] { return Reap(false); });
  return exit_status_;
}

ExitStatus ChildProcess::Stop(int signal, milliseconds limit) {
  if (!Reap(false)) kill(pid_, signal);
  if (!WaitForExit(limit)) {
    kill(pid_, SIGKILL);
    Reap(true);
  }
  return *exit_status_;
}

std::string ChildProcess::StandardError() const { return ReadAll(standard_error_); }

std::string ChildProcess::StandardOutput() const { return ReadAll(standard_output_); }

}  // namespace test_support
