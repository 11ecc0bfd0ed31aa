// The program writes no file. A whole run under a window manager (the error box at the start,
// focus from the manager, Tab, typing, a paste, both benchmarks, Exit) is watched from outside:
// by strace, which sees every call of the program that names a file, and by looking at HOME
// afterwards. As root and as an ordinary user, with HOME fresh, unset, read-only or a file.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/desktop/desktop_checks.h"
#include "tests/desktop/managed_program.h"
#include "tests/support/text_patterns.h"

namespace desktop {
namespace {

using namespace test_support;

enum class User { kRoot, kOrdinary };
enum class Home { kFresh, kUnset, kReadOnly, kFile };

struct RunCase {
  User user;
  Home home;
};

const char* UserName(User user) { return user == User::kRoot ? "Root" : "OrdinaryUser"; }

const char* HomeName(Home home) {
  switch (home) {
    case Home::kFresh:
      return "FreshHome";
    case Home::kUnset:
      return "HomeUnset";
    case Home::kReadOnly:
      return "ReadOnlyHome";
    case Home::kFile:
      return "HomeIsAFile";
  }
  return "?";
}

void PrintTo(const RunCase& c, std::ostream* out) {
  *out << UserName(c.user) << ", " << HomeName(c.home);
}

// The ordinary user the program runs as when the test runs as root.
constexpr char kOrdinaryUser[] = "nobody";

// The lines of an strace log for calls that create, write, rename, delete or change a file,
// whether they succeeded or not: an attempt is as much a fault as a success.
std::vector<std::string> FileChanges(const std::string& log) {
  static const test_support::TextPattern kOpenForWriting(
      R"(\b(open|openat|openat2|creat)\(.*(O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|O_APPEND))");
  static const test_support::TextPattern kChange(
      R"(\b(creat|mkdir|mkdirat|rmdir|unlink|unlinkat|rename|renameat|renameat2|link|linkat|)"
      R"(symlink|symlinkat|chmod|fchmodat|chown|lchown|fchownat|truncate|ftruncate|utime|)"
      R"(utimes|utimensat|futimesat|mknod|mknodat|setxattr|lsetxattr|removexattr)\()");
  std::vector<std::string> changes;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (kOpenForWriting.FoundIn(line) || kChange.FoundIn(line)) {
      changes.push_back(line);
    }
  }
  return changes;
}

class WholeRun : public ManagedProgram, public ::testing::WithParamInterface<RunCase> {
 protected:
  WholeRun() : ManagedProgram(Manager::kOpenbox) {
    char path[] = "/tmp/rgb-test-files-XXXXXX";
    if (mkdtemp(path) == nullptr) throw std::runtime_error("no folder for the test");
    folder_ = path;
    // The ordinary user must reach the HOME inside.
    std::filesystem::permissions(folder_, std::filesystem::perms::all);
  }
  ~WholeRun() override {
    std::error_code ignored;
    std::filesystem::permissions(folder_ / "home", std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(folder_, ignored);
  }

  // The HOME the case gives, made ready; std::nullopt to leave HOME unset.
  std::optional<std::string> PrepareHome(Home home) {
    const std::filesystem::path path = folder_ / "home";
    switch (home) {
      case Home::kUnset:
        return std::nullopt;
      case Home::kFile:
        std::ofstream(path) << "";
        return path.string();
      case Home::kFresh:
        std::filesystem::create_directory(path);
        std::filesystem::permissions(path, std::filesystem::perms::all);
        return path.string();
      case Home::kReadOnly:
        std::filesystem::create_directory(path);
        std::filesystem::permissions(
            path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                      std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                      std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
        return path.string();
    }
    return std::nullopt;
  }

  // Everything a person does in one run, ending with Exit. The manager gives the windows the
  // keyboard; the test never sets the focus itself, which would override the manager's.
  void UseEverything() {
    const std::optional<Window> box = session_.WaitForWindow(kTableFaultBoxTitle);
    ASSERT_TRUE(box) << "no error box; stderr: " << program_->StandardError();
    ASSERT_TRUE(PollUntil(kDeadline, [&] { return requests_.KeyboardFocus() == *box; }));
    session_.PressKey(XK_Return);
    ASSERT_TRUE(session_.WaitUntilGone(*box));
    MainWindow();
    ASSERT_TRUE(PollUntil(kDeadline, [&] { return requests_.KeyboardFocus() == window_; }));
    session_.PressKey(XK_Tab);
    SettledClick(kEditCanvasMs);
    EXPECT_TRUE(KeysGiveCopy(
        session_,
        [&] {
          session_.PressKey(XK_a, {XK_Control_L});
          session_.TypeText("123");
          SelectAllAndCopy(session_);
        },
        "123"));
    SettledClick(kEditMatrixMS);
    ASSERT_TRUE(KeysGiveCopy(
        session_, [&] { SelectAllAndCopy(session_); }, "0"));
    session_.OwnClipboard("456");
    session_.PressKey(XK_a, {XK_Control_L});
    session_.PressKey(XK_v, {XK_Control_L});
    EXPECT_TRUE(session_.WaitForClipboardRead());
    EXPECT_EQ(SettledRead(kEditMatrixMS), "456");
    ExpectSettledRunWrites(kCanvasPixelsButton, kEditTimeCanvas);
    ExpectSettledRunWrites(kScanLinesButton, kEditTimeMatrix);
    SettledClick(kExitButton);
    EXPECT_EQ(program_->WaitForExit(kDeadline), (ExitStatus{.code = 0}));
  }

  std::filesystem::path folder_;
};

TEST_P(WholeRun, CreatesWritesRenamesAndDeletesNoFile) {
  const RunCase& c = GetParam();
  const bool as_root = geteuid() == 0;
  if (c.user == User::kRoot && !as_root) GTEST_SKIP() << "the test does not run as root";
  const std::optional<std::string> home = PrepareHome(c.home);
  const std::filesystem::path log = folder_ / "strace.log";

  // strace follows the program and every process it might start; it writes its log itself, as
  // the test, and runs the program as the ordinary user when asked.
  std::vector<std::string> arguments = {"-f", "-qq",       "-e", "trace=%file,ftruncate",
                                        "-o", log.string()};
  if (c.user == User::kOrdinary && as_root) {
    arguments.insert(arguments.end(), {"-u", kOrdinaryUser});
  }
  arguments.push_back(kTableFaultProgram);
  // A sanitized build's leak check stops the program's threads with ptrace, which strace holds
  // already: it is left off here (the sanitized suite checks leaks in every other run).
  const char* sanitizer_options = getenv("ASAN_OPTIONS");
  const std::string no_leak_check =
      std::string(sanitizer_options != nullptr ? sanitizer_options : "") + ":detect_leaks=0";
  Launch({.program = "strace",
          .arguments = arguments,
          .environment = {{"HOME", home},
                          {"XDG_CONFIG_HOME", std::nullopt},
                          {"XDG_CACHE_HOME", std::nullopt},
                          {"XDG_DATA_HOME", std::nullopt},
                          {"ASAN_OPTIONS", no_leak_check}},
          .output = Stream::kCaptured});
  UseEverything();

  std::ifstream log_file(log);
  const std::string trace((std::istreambuf_iterator<char>(log_file)),
                          std::istreambuf_iterator<char>());
  ASSERT_NE(trace.find("execve("), std::string::npos) << "strace saw nothing";
  for (const std::string& change : FileChanges(trace)) ADD_FAILURE() << change;

  if (c.home == Home::kFresh || c.home == Home::kReadOnly) {
    EXPECT_TRUE(std::filesystem::is_empty(*home)) << "HOME is no longer empty";
  }
  if (c.home == Home::kFile) {
    EXPECT_EQ(std::filesystem::file_size(*home), 0u);
  }
}

std::vector<RunCase> RunCases() {
  std::vector<RunCase> cases;
  for (const User user : {User::kRoot, User::kOrdinary}) {
    for (const Home home : {Home::kFresh, Home::kUnset, Home::kReadOnly, Home::kFile}) {
      cases.push_back({user, home});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Runs, WholeRun, ::testing::ValuesIn(RunCases()), [](const auto& info) {
  return std::string(UserName(info.param.user)) + HomeName(info.param.home);
});

}  // namespace
}  // namespace desktop
