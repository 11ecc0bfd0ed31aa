// The program started the ways a shell lets a person start it: with a standard stream closed
// (`rgb-test 2>&-`), with or without fontconfig having something to warn about, and under
// limits on memory (`ulimit -v`) and open files (`ulimit -n`). It opens its window and works, or
// ends with exit code 1 and one line naming what it lacks; never a signal, a core or a hang.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/program_fixture.h"

namespace desktop {
namespace {

using namespace test_support;

// A HOME of its own for one test, removed with it.
class TemporaryHome {
 public:
  TemporaryHome() {
    char path[] = "/tmp/rgb-test-home-XXXXXX";
    if (mkdtemp(path) == nullptr) throw std::runtime_error("no temporary home");
    path_ = path;
  }
  ~TemporaryHome() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryHome(const TemporaryHome&) = delete;
  TemporaryHome& operator=(const TemporaryHome&) = delete;
  const std::filesystem::path& Path() const { return path_; }

  // A user configuration that fontconfig cannot parse: it warns about it on standard error.
  void BreakFontconfig() const {
    const std::filesystem::path folder = path_ / ".config" / "fontconfig";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "fonts.conf") << "<fontconfig><broken";
  }

 private:
  std::filesystem::path path_;
};

struct StreamCase {
  int closed;  // 0, 1 or 2
  bool fontconfig_warns;
};

void PrintTo(const StreamCase& c, std::ostream* out) {
  *out << "descriptor " << c.closed << (c.fontconfig_warns ? " with a warning" : "");
}

class ClosedStream : public ProgramFixture, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(ClosedStream, OpensTheWindowAndRunsBothBenchmarks) {
  const StreamCase& c = GetParam();
  const TemporaryHome home;
  if (c.fontconfig_warns) home.BreakFontconfig();
  Start start{.environment = {{"HOME", home.Path().string()}, {"XDG_CONFIG_HOME", std::nullopt}},
              .output = Stream::kCaptured};
  Stream* const streams[] = {&start.input, &start.output, &start.error};
  *streams[c.closed] = Stream::kClosed;
  Launch(start);

  MainWindow();
  for (const auto& [button, field] : {std::pair{kCanvasPixelsButton, kEditTimeCanvas},
                                      std::pair{kScanLinesButton, kEditTimeMatrix}}) {
    SCOPED_TRACE(field.name);
    ExpectRunWrites(button, field);
    EXPECT_TRUE(ImageTurns(kBlue));
  }
  session_.RequestClose(window_);
  EXPECT_EQ(program_->WaitForExit(kDeadline), (ExitStatus{.code = 0}));
  // Where standard error is open, it shows that the warning was really given, and nothing else.
  if (c.closed != 2) {
    const std::string text = program_->StandardError();
    if (c.fontconfig_warns) {
      EXPECT_NE(text.find("Fontconfig"), std::string::npos) << text;
    } else {
      EXPECT_EQ(text, "");
    }
  }
  EXPECT_EQ(program_->StandardOutput(), "");
}

INSTANTIATE_TEST_SUITE_P(Descriptors, ClosedStream,
                         ::testing::Values(StreamCase{0, false}, StreamCase{1, false},
                                           StreamCase{2, false}, StreamCase{0, true},
                                           StreamCase{1, true}, StreamCase{2, true}),
                         [](const auto& info) {
                           return "Closed" + std::to_string(info.param.closed) +
                                  (info.param.fontconfig_warns ? "FontconfigWarns" : "");
                         });

// How a start under a limit ended.
enum class Outcome {
  kLoaderFailed,  // the dynamic loader could not map or open a library: its own line, 127
  kSaidWhy,       // exit code 1 and one line naming the shortage
  kRan,           // the window opened, white, and Exit ended it with 0
};

struct LimitCase {
  const char* resource_name;
  int resource;
  rlim_t value;  // bytes for RLIMIT_AS, descriptors for RLIMIT_NOFILE
  // What the ends of each table must show, so that the table spans from where the loader fails
  // to where the program runs; std::nullopt in between, where any clean outcome will do.
  std::optional<Outcome> expected;
};

void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.resource_name << " " << c.value; }

constexpr rlim_t kMiB = 1 << 20;

std::vector<LimitCase> LimitCases() {
  std::vector<LimitCase> cases;
  // The loader alone needs about 14 MiB of address space for the program and its libraries;
  // the steps are fine enough to pass through every stage of the start (fontconfig, the fonts,
  // the image, the first frame).
#if !RGB_PROGRAM_SANITIZED  // a sanitized program reserves terabytes of shadow memory
  cases.push_back({"AddressSpace", RLIMIT_AS, 8 * kMiB, Outcome::kLoaderFailed});
  for (rlim_t value = 12 * kMiB; value <= 18 * kMiB; value += kMiB / 4) {
    cases.push_back({"AddressSpace", RLIMIT_AS, value, std::nullopt});
  }
  for (const rlim_t mebibytes : {20, 24, 32}) {
    cases.push_back({"AddressSpace", RLIMIT_AS, mebibytes * kMiB, std::nullopt});
  }
  cases.push_back({"AddressSpace", RLIMIT_AS, 64 * kMiB, Outcome::kRan});
#endif
  // 0-2 are the standard streams; the X connection, fontconfig's files and each font file need
  // one more at a time.
#if !RGB_PROGRAM_SANITIZED  // the sanitizers' runtime needs descriptors of its own to check memory
  cases.push_back({"OpenFiles", RLIMIT_NOFILE, 3, Outcome::kLoaderFailed});
  for (const rlim_t descriptors : {4, 5, 6, 8}) {
    cases.push_back({"OpenFiles", RLIMIT_NOFILE, descriptors, std::nullopt});
  }
#endif
  cases.push_back({"OpenFiles", RLIMIT_NOFILE, 16, std::nullopt});
  cases.push_back({"OpenFiles", RLIMIT_NOFILE, 64, Outcome::kRan});
  return cases;
}

class UnderLimit : public ProgramFixture, public ::testing::WithParamInterface<LimitCase> {
 protected:
  // Waits for the window to show its white image, or for the end; kRan once Exit has ended
  // the program, otherwise how it ended.
  Outcome Run() {
    const bool ended_or_shown = PollUntil(kDeadline, [&] {
      return !program_->Running() ||
             !session_.TopLevelWindows(kMainTitle, Visibility::kViewable).empty();
    });
    EXPECT_TRUE(ended_or_shown) << "neither a window nor an end";
    const std::vector<Window> shown = session_.TopLevelWindows(kMainTitle, Visibility::kAny);
    if (program_->Running() && !shown.empty()) {
      window_ = shown.front();
      // The window can go between two looks at it when the program ends just then (at a
      // limit where drawing is the step that fails): how the program ended decides.
      try {
        // It may still fail while it draws the window, and must end cleanly if it does; a
        // window that stays without its image is no run.
        const bool drawn_or_ended =
            PollUntil(kDeadline, [&] { return !program_->Running() || !ImagePixelNot(kWhite); });
        EXPECT_TRUE(drawn_or_ended) << "the window never showed its image";
        if (program_->Running()) {
          Click(kExitButton);
          const std::optional<ExitStatus> status = program_->WaitForExit(kDeadline);
          EXPECT_TRUE(status) << "Exit did not end it";
          if (status == ExitStatus{.code = 0}) {
            EXPECT_EQ(program_->StandardError(), "");
            return Outcome::kRan;
          }
        }
      } catch (const std::exception&) {
        return Ended();
      }
    }
    return Ended();
  }

  Outcome Ended() {
    const std::optional<ExitStatus> status = program_->WaitForExit(kDeadline);
    EXPECT_TRUE(status) << "hangs";
    if (!status) return Outcome::kSaidWhy;
    const std::string text = program_->StandardError();
    EXPECT_EQ(status->signal, 0) << "ended by a signal; stderr: " << text;
    if (status->code == 127) {
      EXPECT_NE(text.find("error while loading shared libraries"), std::string::npos) << text;
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
      return Outcome::kLoaderFailed;
    }
    EXPECT_EQ(status->code, 1) << text;
    const char* cause = GetParam().resource == RLIMIT_AS ? "out of memory" : "too many open files";
    EXPECT_TRUE(IsOneLineNaming(text, cause));
    return Outcome::kSaidWhy;
  }
};

TEST_P(UnderLimit, RunsOrSaysWhatItLacksInOneLine) {
  const LimitCase& c = GetParam();
  Launch({.output = Stream::kCaptured, .limits = {{c.resource, c.value, c.value}}});
  const Outcome outcome = Run();
  if (c.expected) {
    EXPECT_EQ(outcome, *c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, UnderLimit, ::testing::ValuesIn(LimitCases()),
                         [](const auto& info) {
                           return std::string(info.param.resource_name) +
                                  std::to_string(info.param.value);
                         });

}  // namespace
}  // namespace desktop
