// The buses a screen reader talks over, private to one test: a D-Bus session bus on a socket of
// its own, the AT-SPI accessibility bus (at-spi2-core's launcher) on it, and the screen reader's
// client (screen_reader_client.py, pyatspi) run against them. Nothing here touches the test's
// own environment: programs get the bus address through theirs. Every wait has a deadline.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/deadline.h"

namespace accessibility_tests {

using test_support::ChildProcess;
using test_support::ExitStatus;
using test_support::milliseconds;

class SessionBus {
 public:
  // Starts dbus-daemon and returns once its socket accepts connections; throws when it does not.
  SessionBus();
  // Kills the bus and every process still running on it (the accessibility bus, the registry).
  ~SessionBus();
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;

  const std::string& Address() const { return address_; }
  // Whether process `pid` holds a connection to the bus (it has said Hello).
  bool Connected(pid_t pid) const;
  // Ends the bus at once, as a crash would.
  void Kill();

 private:
  std::filesystem::path directory_;
  std::string address_;
  std::unique_ptr<ChildProcess> daemon_;
};

class AccessibilityBus {
 public:
  // Starts the launcher on `session` for the X server `display_name` and waits until it owns
  // org.a11y.Bus; throws when it does not.
  AccessibilityBus(const SessionBus& session, const std::string& display_name);
  AccessibilityBus(const AccessibilityBus&) = delete;
  AccessibilityBus& operator=(const AccessibilityBus&) = delete;

  // Sets org.a11y.Status IsEnabled, as a desktop's accessibility switch does.
  void SetEnabled(bool enabled);
  // Ends the launcher and the bus it runs at once, as a crash would.
  void Kill();

 private:
  const SessionBus& session_;
  std::string display_name_;
  std::unique_ptr<ChildProcess> launcher_;
};

struct ClientRun {
  ExitStatus status;
  std::vector<std::vector<std::string>> records;  // each output line, split at tabs
  std::string error;
};

// Runs the client with `arguments` and waits for its end; throws when it outlives the deadline.
ClientRun RunClient(const SessionBus& session, const std::string& display_name,
                    const std::vector<std::string>& arguments);

// Starts the client without waiting, its output kept in memory.
std::unique_ptr<ChildProcess> StartClient(const SessionBus& session,
                                          const std::string& display_name,
                                          const std::vector<std::string>& arguments);

std::vector<std::vector<std::string>> Records(const std::string& output);

// What /proc tells of a running process.
bool MapsFileContaining(pid_t pid, const std::string& part);
int ThreadCount(pid_t pid);
std::vector<pid_t> ChildrenOf(pid_t pid);

}  // namespace accessibility_tests
