#include "tests/support/private_x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace test_support {
namespace {

// Numbers from 100 on, spread by process id so that parallel tests rarely try the same one.
constexpr int kFirstDisplay = 100;
constexpr int kDisplayRange = 800;
constexpr int kAttempts = 40;

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

std::string LockPath(int display) { return "/tmp/.X" + std::to_string(display) + "-lock"; }

bool LooksFree(int display) {
  return !Exists("/tmp/.X11-unix/X" + std::to_string(display)) && !Exists(LockPath(display));
}

// Writes a lock file naming `pid` in the X servers' format under a name of its own, for
// link() or rename() to put in place in one step.
std::string WriteLockCandidate(int display, pid_t pid) {
  static std::atomic<int> serial{0};
  const std::string path =
      LockPath(display) + ".test." + std::to_string(getpid()) + "." + std::to_string(serial++);
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
  if (file < 0) throw std::runtime_error("cannot write " + path);
  char text[16];
  const int length = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
  const bool written = write(file, text, static_cast<std::size_t>(length)) == length;
  close(file);
  if (!written) throw std::runtime_error("cannot write " + path);
  return path;
}

// Xvfb started with -displayfd leaves the lock file to its caller, yet other tools (xvfb-run,
// a plain Xvfb :N) go by lock files alone. So we take the lock the way X servers do, with an
// atomic link(), before our server binds the socket; false if someone else holds it.
bool TakeLock(int display) {
  const std::string candidate = WriteLockCandidate(display, getpid());
  const bool taken = link(candidate.c_str(), LockPath(display).c_str()) == 0;
  unlink(candidate.c_str());
  return taken;
}

// Names the server in the lock, so the lock stays right if this test process dies first.
void HandLockTo(int display, pid_t server) {
  const std::string candidate = WriteLockCandidate(display, server);
  if (rename(candidate.c_str(), LockPath(display).c_str()) != 0) unlink(candidate.c_str());
}

// Reads what the server writes to its -displayfd descriptor: the display number, once it
// accepts connections. An empty result means the server ended first (another one took the
// number between our check and its start) or the deadline passed.
std::string ReadAnnouncedDisplay(int descriptor, ChildProcess& server) {
  std::string text;
  const auto end = std::chrono::steady_clock::now() + kDeadline;
  while (text.find('\n') == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {};
    pollfd entry{descriptor, POLLIN, 0};
    const int ready = poll(&entry, 1, static_cast<int>(left.count()));
    if (ready < 0) continue;
    if (ready == 0) return {};
    char buffer[32];
    const ssize_t count = read(descriptor, buffer, sizeof buffer);
    if (count <= 0) return {};
    text.append(buffer, static_cast<std::size_t>(count));
  }
  if (!server.Running()) return {};
  return text.substr(0, text.find('\n'));
}

}  // namespace

PrivateXServer::PrivateXServer(const std::vector<std::string>& extra_arguments)
    : PrivateXServer(ScreenSpec{}, extra_arguments) {}

PrivateXServer::PrivateXServer(ScreenSpec screen, const std::vector<std::string>& extra_arguments) {
  const std::string geometry = std::to_string(screen.width) + "x" + std::to_string(screen.height) +
                               "x" + std::to_string(screen.depth);
  std::string last_failure = "no free display number";
  int display = kFirstDisplay + static_cast<int>(getpid()) % kDisplayRange;
  for (int attempt = 0; attempt < kAttempts; ++attempt, ++display) {
    if (display >= kFirstDisplay + kDisplayRange) display = kFirstDisplay;
    if (!LooksFree(display) || !TakeLock(display)) continue;

    // Xvfb binds the display's socket atomically and, with -displayfd, tells us the number
    // only once it listens. So a test that loses a race for a number sees its own server end
    // and tries the next one; it never talks to another test's server.
    int announce[2];
    if (pipe2(announce, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    const std::string name = ":" + std::to_string(display);
    // No GLX: nothing here draws with OpenGL, and loading Mesa's renderer is half the cost of
    // a server's start.
    LaunchSpec launch{.program = "Xvfb",
                      .arguments = {name, "-screen", "0", geometry, "-nolisten", "tcp", "-noreset",
                                    "-br", "-extension", "GLX", "-displayfd", "3"},
                      .descriptor_3 = announce[1],
                      .signal_when_starter_ends = SIGTERM};
    launch.arguments.insert(launch.arguments.end(), extra_arguments.begin(), extra_arguments.end());
    std::unique_ptr<ChildProcess> server;
    try {
      server = std::make_unique<ChildProcess>(launch);
    } catch (const std::exception& error) {
      close(announce[0]);
      close(announce[1]);
      unlink(LockPath(display).c_str());
      throw std::runtime_error(std::string(error.what()) + " (is the xvfb package installed?)");
    }
    close(announce[1]);
    HandLockTo(display, server->Pid());
    const std::string announced = ReadAnnouncedDisplay(announce[0], *server);
    close(announce[0]);
    if (announced == std::to_string(display)) {
      process_ = std::move(server);
      display_name_ = name;
      lock_path_ = LockPath(display);
      return;
    }
    server->Stop(SIGTERM, kDeadline);
    unlink(LockPath(display).c_str());
    last_failure = "Xvfb " + name + " did not start: " + server->StandardError();
  }
  throw std::runtime_error(last_failure);
}

PrivateXServer::~PrivateXServer() {
  if (!process_) return;
  process_->Stop(SIGTERM, kDeadline);
  if (!lock_path_.empty()) unlink(lock_path_.c_str());
}

void PrivateXServer::Kill() {
  process_->Stop(SIGKILL, kDeadline);
  // A killed server cannot remove its socket and lock; once they are gone the number may go to
  // another test at once, so the lock is not ours to remove a second time.
  unlink(("/tmp/.X11-unix/X" + display_name_.substr(1)).c_str());
  unlink(lock_path_.c_str());
  lock_path_.clear();
}

}  // namespace test_support
