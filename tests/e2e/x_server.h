// A private X server for one test: Xvfb on a display number that no other server (nor a
// parallel test) holds, ready to accept connections when the constructor returns.
#pragma once

#include <memory>
#include <string>

#include "tests/e2e/child_process.h"

namespace e2e {

struct ScreenSpec {
  int width = 1280;
  int height = 1024;
  int depth = 24;  // bits per pixel as Xvfb's -screen takes it
};

class XServer {
 public:
  // Throws std::runtime_error when no server could be started within the deadline.
  explicit XServer(ScreenSpec screen = {});
  ~XServer();  // terminates the server and removes its lock file
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  const std::string& DisplayName() const { return display_name_; }  // ":N"
  pid_t Pid() const { return process_->Pid(); }

  // Ends the server at once, as a crash would (SIGKILL), and clears away the socket and lock
  // file it leaves behind. Clients connected to it see their connection drop.
  void Kill();

 private:
  std::unique_ptr<ChildProcess> process_;
  std::string display_name_;
  std::string lock_path_;
};

}  // namespace e2e
