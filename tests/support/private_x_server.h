// A private X server (Xvfb) for one test or benchmark: on a display number that no other server,
// nor a parallel test, holds; ready to accept connections when the constructor returns; ended
// with its owner, and also when the thread that started it ends (a crashed test leaves none).
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace test_support {

struct ScreenSpec {
  int width = 1920;
  int height = 1200;
  int depth = 24;  // bits per pixel as Xvfb's -screen takes it
};

class PrivateXServer {
 public:
  // Starts Xvfb with `screen`, a black root window, no GLX and `extra_arguments` (e.g.
  // {"-extension", "MIT-SHM"}). Throws std::runtime_error when no server could be started within
  // the deadline.
  explicit PrivateXServer(const std::vector<std::string>& extra_arguments = {});
  explicit PrivateXServer(ScreenSpec screen, const std::vector<std::string>& extra_arguments = {});
  ~PrivateXServer();  // terminates the server and removes its lock file
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  const std::string& DisplayName() const noexcept { return display_name_; }  // ":N"
  pid_t Pid() const { return process_->Pid(); }

  // Ends the server at once, as a crash would (SIGKILL), and clears away the socket and lock
  // file it leaves behind. Clients connected to it see their connection drop.
  void Kill();

 private:
  std::unique_ptr<ChildProcess> process_;
  std::string display_name_;
  std::string lock_path_;
};

}  // namespace test_support
