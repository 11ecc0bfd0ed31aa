// A private Xvfb for tests and benchmarks that need a screen. The server picks a free display
// number itself (-displayfd), so parallel runs never collide, and it dies with this process.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace test_support {

class PrivateXServer {
 public:
  // Starts Xvfb with a 1920 × 1200 × 24 screen, a black root and `extra_arguments`; returns once
  // it accepts connections. Throws std::runtime_error when it does not within ten seconds.
  explicit PrivateXServer(const std::vector<std::string>& extra_arguments = {});
  ~PrivateXServer();
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  const std::string& DisplayName() const noexcept { return display_name_; }  // ":N"

 private:
  pid_t pid_ = -1;
  std::string display_name_;
};

}  // namespace test_support
