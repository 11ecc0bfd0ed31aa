/*
 * Starts a program with posix_spawnp, gathers its standard error in an in-memory file and records
 * how it ended. Reap is the one place that calls waitpid and fills exit_status_; Running,
 * WaitForExit, Stop and the destructor go through it. Once exit_status_ is set, the pid is neither
 * waited for nor signalled again, because the system may reuse the number.
 */
#include "tests/e2e/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace e2e {
namespace {

std::vector<std::string> MergedEnvironment(
    const std::map<std::string, std::optional<std::string>>& changes) {
  std::vector<std::string> merged;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    // Changed names are left out here, so a removed variable stays out and a replaced one does not
    // appear twice.
    if (!changes.contains(name)) merged.push_back(text);
  }
  for (const auto& [name, value] : changes) {
    if (value) merged.push_back(name + "=" + *value);
  }
  return merged;
}

// The pointers lead into the strings' own buffers, so `texts` must stay alive and unmodified while
// they are used. The closing null ends the list for the spawn call.
std::vector<char*> PointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const ExitStatus& status) {
  if (status.signal != 0) return out << "killed by signal " << status.signal;
  return out << "exit code " << status.code;
}

ChildProcess::ChildProcess(const LaunchSpec& launch) {
  // A memfd rather than a pipe: the child can never block on a full pipe that nobody reads,
  // and the text stays readable after the child has ended.
  standard_error_ = memfd_create("e2e-child-stderr", MFD_CLOEXEC);
  if (standard_error_ < 0) throw std::runtime_error("memfd_create failed");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The copy made by dup2 loses close-on-exec and survives into the program. It comes before
  // descriptor 3 is filled, which could overwrite the memfd if that has number 3.
  posix_spawn_file_actions_adddup2(&actions, standard_error_, 2);
  if (launch.descriptor_3) posix_spawn_file_actions_adddup2(&actions, *launch.descriptor_3, 3);

  std::vector<std::string> argument_texts{launch.program};
  argument_texts.insert(argument_texts.end(), launch.arguments.begin(), launch.arguments.end());
  std::vector<std::string> environment_texts = MergedEnvironment(launch.environment);
  std::vector<char*> arguments = PointersTo(argument_texts);
  std::vector<char*> environment = PointersTo(environment_texts);

  const int result = posix_spawnp(&pid_, launch.program.c_str(), &actions, nullptr,
                                  arguments.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  if (result != 0) {
    // The destructor does not run when the constructor throws, so the descriptor is closed here.
    close(standard_error_);
    throw std::runtime_error("cannot start " + launch.program + ": " + std::strerror(result));
  }
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !exit_status_) {
    kill(pid_, SIGKILL);
    Reap(true);
  }
  if (standard_error_ >= 0) close(standard_error_);
}

bool ChildProcess::Reap(bool block) {
  if (exit_status_) return true;
  int status = 0;
  pid_t result;
  do {
    // With WNOHANG, waitpid returns 0 while the child still runs, which ends below as false.
    result = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (result < 0 && errno == EINTR);
  if (result != pid_) return false;
  ExitStatus ended;
  // An exit with 3 gives code 3, signal 0; a SIGKILL gives code -1, signal 9.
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

std::string ChildProcess::StandardError() const {
  std::string text;
  char buffer[4096];
  off_t offset = 0;
  while (true) {
    // pread leaves alone the file offset shared with the child, which decides where its next write
    // lands.
    const ssize_t count = pread(standard_error_, buffer, sizeof buffer, offset);
    if (count <= 0) break;
    text.append(buffer, static_cast<std::size_t>(count));
    offset += count;
  }
  return text;
}

}  // namespace e2e
