#include "tests/support/test_home.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace test_support {
namespace {

class TestHome {
 public:
  TestHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rgb-test-home-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("cannot make the test's own home");
      std::abort();
    }
    folder_ = pattern;
    owner_ = getpid();
    const std::filesystem::path home = folder_ / "home";
    const std::filesystem::path runtime = folder_ / "runtime";
    for (const std::filesystem::path& made :
         {home, home / ".config", home / ".cache", home / ".local" / "share",
          home / ".local" / "state", runtime}) {
      std::filesystem::create_directories(made);
    }
    // A runtime folder is its user's alone (mode 0700), as the XDG base directories require.
    chmod(runtime.c_str(), 0700);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local" / "share").c_str(), 1);
    setenv("XDG_STATE_HOME", (home / ".local" / "state").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  ~TestHome() {
    // A forked child that returns through exit handlers leaves the folder to its parent.
    if (getpid() != owner_) return;
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  TestHome(const TestHome&) = delete;
  TestHome& operator=(const TestHome&) = delete;

  const std::filesystem::path& Folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
  pid_t owner_ = 0;
};

// Made while the process starts, before main and before any test can start a child.
const TestHome this_tests_home;

}  // namespace

const std::filesystem::path& TestHomeFolder() { return this_tests_home.Folder(); }

}  // namespace test_support
