/*
 * Runs a private D-Bus session bus, and an accessibility bus on top of it, so that tests can watch
 * and break both. The bus address ties everything together: each helper process gets it in
 * DBUS_SESSION_BUS_ADDRESS, and the final sweep finds leftover processes by it. A SessionBus has
 * to be up before an AccessibilityBus or a client can start on it. Requests to the buses go
 * through short-lived gdbus processes whose printed replies are parsed as text, while facts about
 * other processes come from /proc.
 */
#include "tests/support/accessibility_buses.h"

#include <dirent.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace accessibility_tests {
namespace {

using test_support::kDeadline;
using test_support::LaunchSpec;
using test_support::PollUntil;
using test_support::Stream;

// A successful connect proves that the daemon is listening; the socket file alone would not,
// because bind creates it before listen is called.
bool Accepts(const std::filesystem::path& socket_path) {
  const int socket_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // copy writes no terminator, so one byte is held back and the zero-initialised array supplies
  // it.
  socket_path.native().copy(address.sun_path, sizeof address.sun_path - 1);
  const bool accepted =
      connect(socket_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(socket_fd);
  return accepted;
}

// Reads to the end of the stream instead of asking for a size, since /proc files report a size of
// 0. A file that cannot be opened, such as that of a process that has just ended, gives an empty
// string.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs a D-Bus tool on `session`, expects it to succeed within the deadline, returns its output.
std::string RunOnBus(const SessionBus& session, const std::vector<std::string>& arguments) {
  ChildProcess tool(LaunchSpec{.program = arguments.front(),
                               .arguments = {arguments.begin() + 1, arguments.end()},
                               .environment = {{"DBUS_SESSION_BUS_ADDRESS", session.Address()}},
                               .output = Stream::kCaptured,
                               .error = Stream::kCaptured});
  const std::optional<ExitStatus> status = tool.WaitForExit(kDeadline);
  // An empty status means the deadline passed; that and a non-zero exit both throw. The message
  // names arguments[1], so callers must pass at least two arguments.
  if (!status || *status != ExitStatus{.code = 0}) {
    throw std::runtime_error(arguments.front() + " " + arguments[1] +
                             " failed: " + tool.StandardError());
  }
  return tool.StandardOutput();
}

std::string CallDaemon(const SessionBus& session, const std::string& method,
                       const std::vector<std::string>& arguments) {
  std::vector<std::string> call = {"gdbus",
                                   "call",
                                   "--session",
                                   "--dest",
                                   "org.freedesktop.DBus",
                                   "--object-path",
                                   "/org/freedesktop/DBus",
                                   "--method",
                                   "org.freedesktop.DBus." + method};
  call.insert(call.end(), arguments.begin(), arguments.end());
  return RunOnBus(session, call);
}

}  // namespace

SessionBus::SessionBus() {
  std::string pattern = (std::filesystem::temp_directory_path() / "rgb-session-bus-XXXXXX");
  // mkdtemp replaces the six X's inside `pattern` itself, so the directory's real name is known
  // only after this call.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  directory_ = pattern;
  const std::filesystem::path socket_path = directory_ / "bus";
  address_ = "unix:path=" + socket_path.string();
  // With --nofork the daemon stays the process started here, so daemon_ refers to the bus itself.
  // Services that the daemon activates inherit its environment, and with it the address that the
  // destructor searches for.
  daemon_ = std::make_unique<ChildProcess>(
      LaunchSpec{.program = "dbus-daemon",
                 .arguments = {"--session", "--nofork", "--nopidfile", "--address=" + address_},
                 .environment = {{"DBUS_SESSION_BUS_ADDRESS", address_}},
                 .output = Stream::kNull,
                 .error = Stream::kNull,
                 .signal_when_starter_ends = SIGKILL});
  if (!PollUntil(kDeadline, [&] { return Accepts(socket_path); })) {
    throw std::runtime_error("the session bus did not come up");
  }
}

SessionBus::~SessionBus() {
  // What the buses started (the accessibility bus's daemon, the registry) carries the address
  // in its environment; those processes are ours and would outlive the test.
  const std::string mark = "DBUS_SESSION_BUS_ADDRESS=" + address_;
  // The second round catches processes that were started while the first was walking /proc.
  for (int round = 0; round < 2; ++round) {
    DIR* proc = opendir("/proc");
    while (dirent* entry = proc != nullptr ? readdir(proc) : nullptr) {
      const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
      // atoi gives 0 for entries that are not process numbers, such as "self" or "meminfo". The
      // test's own process is left out too.
      if (pid <= 0 || pid == getpid()) continue;
      const std::string environment = ReadFile("/proc/" + std::to_string(pid) + "/environ");
      // Entries in environ end with a NUL; including it in the search keeps a longer address that
      // merely begins with this one from matching.
      if (environment.find(mark + '\0') != std::string::npos) kill(pid, SIGKILL);
    }
    if (proc != nullptr) closedir(proc);
  }
  daemon_.reset();
  // The error_code overload reports failure without throwing, which matters in a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

void SessionBus::Kill() { daemon_->Stop(SIGKILL, kDeadline); }

// Asks the daemon for the process behind each unique name until one is `pid`. The list also holds
// the gdbus process that fetched it, which has exited by the time its name is looked up, so a
// failed lookup is ordinary and the loop moves on.
bool SessionBus::Connected(pid_t pid) const {
  // "(['org.freedesktop.DBus', ':1.0', ...],)": each unique name is one connection.
  const std::string names = CallDaemon(*this, "ListNames", {});
  for (std::size_t at = names.find("':"); at != std::string::npos; at = names.find("':", at + 1)) {
    // `at` is the opening quote. For ':1.0' with that quote at 10 and the closing one at 15, the
    // length is 15 - 10 - 1 = 4, giving :1.0 without quotes.
    const std::string name = names.substr(at + 1, names.find('\'', at + 1) - at - 1);
    // A connection may close between the two calls.
    try {
      const std::string owner = CallDaemon(*this, "GetConnectionUnixProcessID", {name});
      // The whole reply is compared, so process 12 is not mistaken for 123.
      if (owner == "(uint32 " + std::to_string(pid) + ",)\n") return true;
    } catch (const std::runtime_error&) {
    }
  }
  return false;
}

AccessibilityBus::AccessibilityBus(const SessionBus& session, const std::string& display_name)
    : session_(session), display_name_(display_name) {
  launcher_ = std::make_unique<ChildProcess>(LaunchSpec{
      .program = "/usr/libexec/at-spi-bus-launcher",
      .arguments = {"--launch-immediately"},
      .environment = {{"DBUS_SESSION_BUS_ADDRESS", session.Address()}, {"DISPLAY", display_name}},
      .output = Stream::kNull,
      .error = Stream::kNull,
      .signal_when_starter_ends = SIGKILL});
  // Waiting for the name first: a call before it would race the bus's own activation.
  RunOnBus(session_, {"gdbus", "wait", "--session", "--timeout", "15", "org.a11y.Bus"});
}

// The value is a boolean in GVariant text form; the angle brackets wrap it in the variant that
// Properties.Set requires. The call returns after the launcher has replied.
void AccessibilityBus::SetEnabled(bool enabled) {
  RunOnBus(session_, {"gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path",
                      "/org/a11y/bus", "--method", "org.freedesktop.DBus.Properties.Set",
                      "org.a11y.Status", "IsEnabled", enabled ? "<true>" : "<false>"});
}

// The children must be listed while the launcher lives, because orphans are handed to another
// parent and would no longer appear under it. The session bus keeps running.
void AccessibilityBus::Kill() {
  const pid_t launcher = launcher_->Pid();
  // The launcher's bus daemon is its child; it goes first, so the launcher cannot restart it.
  for (const pid_t child : ChildrenOf(launcher)) kill(child, SIGKILL);
  launcher_->Stop(SIGKILL, kDeadline);
}

// Splits output into lines and lines into tab-separated fields, keeping empty ones: "a", tab, tab,
// "b" gives "a", "" and "b". An empty line becomes a record with one empty field; empty output
// gives no records.
std::vector<std::vector<std::string>> Records(const std::string& output) {
  std::vector<std::vector<std::string>> records;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
      const std::size_t tab = line.find('\t', start);
      // For the last field `tab` is npos, and substr cuts the oversized length off at the end of
      // the line.
      fields.push_back(line.substr(start, tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    records.push_back(std::move(fields));
  }
  return records;
}

// Returns without waiting for the client, so a test can act while it runs; RunClient is the
// variant that waits.
std::unique_ptr<ChildProcess> StartClient(const SessionBus& session,
                                          const std::string& display_name,
                                          const std::vector<std::string>& arguments) {
  std::vector<std::string> all{RGB_SCREEN_READER_CLIENT};
  all.insert(all.end(), arguments.begin(), arguments.end());
  // Debian's python3 holds pyatspi, whatever else PATH offers.
  return std::make_unique<ChildProcess>(
      LaunchSpec{.program = "/usr/bin/python3",
                 .arguments = all,
                 .environment = {{"DBUS_SESSION_BUS_ADDRESS", session.Address()},
                                 {"DISPLAY", display_name},
                                 {"NO_AT_BRIDGE", "1"}},
                 .output = Stream::kCaptured,
                 .error = Stream::kCaptured,
                 .signal_when_starter_ends = SIGKILL});
}

ClientRun RunClient(const SessionBus& session, const std::string& display_name,
                    const std::vector<std::string>& arguments) {
  const std::unique_ptr<ChildProcess> client = StartClient(session, display_name, arguments);
  // Only a client that does not end in 40 seconds throws. A non-zero exit code is returned with
  // the records and the error text for the caller to judge.
  const std::optional<ExitStatus> status = client->WaitForExit(milliseconds(40000));
  if (!status) throw std::runtime_error("the screen reader's client did not end");
  return {*status, Records(client->StandardOutput()), client->StandardError()};
}

bool MapsFileContaining(pid_t pid, const std::string& part) {
  return ReadFile("/proc/" + std::to_string(pid) + "/maps").find(part) != std::string::npos;
}

// Gives -1 when the process is gone, since its status then reads as empty.
int ThreadCount(pid_t pid) {
  std::istringstream status(ReadFile("/proc/" + std::to_string(pid) + "/status"));
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("Threads:")) return std::atoi(line.c_str() + 8);
  }
  return -1;
}

// The kernel lists children under the thread that created them, so every thread's list is read.
// Grandchildren are not included.
std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  const std::string base = "/proc/" + std::to_string(pid) + "/task/";
  DIR* tasks = opendir(base.c_str());
  while (dirent* task = tasks != nullptr ? readdir(tasks) : nullptr) {
    if (task->d_name[0] == '.') continue;
    std::istringstream list(ReadFile(base + task->d_name + "/children"));
    pid_t child = 0;
    while (list >> child) children.push_back(child);
  }
  if (tasks != nullptr) closedir(tasks);
  return children;
}

}  // namespace accessibility_tests
