// Start-up to the first frame and peak memory: the real program against a bare FLTK window
// with the same controls, each launched as a fresh process on a screen of its own. The first
// frame is there when the screen shows the image's white centre and a button's face where the
// black root was; peak memory is the child's maximum resident set, read when it is reaped,
// with its CPU time.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "benchmarks/screens.h"
#include "benchmarks/suite.h"

namespace rgb_benchmarks {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLaunches = 15;
constexpr auto kFrameDeadline = std::chrono::seconds(10);
// Screen points of both windows at (168, 45): the image's centre and the face of the
// "Canvas.Pixels" button, left of its caption.
constexpr int kImageCentreX = 168 + 128 + 284;
constexpr int kImageCentreY = 45 + 8 + 164;
constexpr int kButtonFaceX = 168 + 8 + 6;
constexpr int kButtonFaceY = 45 + 16 + 16;
constexpr std::uint32_t kRootBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;

struct Launch {
  double seconds_to_first_frame;
  double peak_rss_mib;
  double cpu_seconds;  // the child's own, user and system, until it was stopped
};

bool FirstFrameShown(Display* display) {
  const ::Window root = DefaultRootWindow(display);
  return ScreenPixel(display, root, kImageCentreX, kImageCentreY) == kWhite &&
         ScreenPixel(display, root, kButtonFaceX, kButtonFaceY) != kRootBlack;
}

bool ScreenEmpty(Display* display) {
  const ::Window root = DefaultRootWindow(display);
  return ScreenPixel(display, root, kImageCentreX, kImageCentreY) == kRootBlack &&
         ScreenPixel(display, root, kButtonFaceX, kButtonFaceY) == kRootBlack;
}

template <typename Condition>
bool WaitFor(Condition condition) {
  const auto deadline = Clock::now() + kFrameDeadline;
  while (Clock::now() < deadline) {
    if (condition()) return true;
    usleep(100);
  }
  return false;
}

Launch LaunchOnce(Display* display, const std::string& program) {
  if (!WaitFor([&] { return ScreenEmpty(display); })) {
    throw std::runtime_error("the screen was not empty before the launch");
  }
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const bool shown = WaitFor([&] { return FirstFrameShown(display); });
  const auto shown_at = Clock::now();
  kill(child, SIGTERM);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  if (!shown) throw std::runtime_error(program + " showed no first frame");
  const auto seconds = [](const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; };
  return Launch{std::chrono::duration<double>(shown_at - start).count(),
                static_cast<double>(usage.ru_maxrss) / 1024.0,
                seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void StartUp(benchmark::State& state, const char* program) {
  setenv("DISPLAY", LaunchDisplay().c_str(), 1);
  Display* display = XOpenDisplay(LaunchDisplay().c_str());
  if (display == nullptr) {
    Fail(state, "cannot open the launch screen");
    return;
  }
  std::vector<double> seconds;
  std::vector<double> rss;
  std::vector<double> cpu_seconds;
  try {
    // One launch untimed first, so both programs start with warm file caches.
    LaunchOnce(display, program);
    for (auto _ : state) {
      const Launch launch = LaunchOnce(display, program);
      state.SetIterationTime(launch.seconds_to_first_frame);
      seconds.push_back(launch.seconds_to_first_frame);
      rss.push_back(launch.peak_rss_mib);
      cpu_seconds.push_back(launch.cpu_seconds);
    }
  } catch (const std::exception& error) {
    Fail(state, error.what());
  }
  XCloseDisplay(display);
  if (seconds.empty()) return;
  // Other work on the machine only delays a launch, so the fastest shows the program's own
  // start-up best; the median shows what a busy machine gives.
  state.counters["fastest_ms"] = *std::min_element(seconds.begin(), seconds.end()) * 1000;
  state.counters["median_ms"] = Median(seconds) * 1000;
  state.counters["peak_rss_mib"] = Median(rss);
  state.counters["cpu_ms"] = Median(cpu_seconds) * 1000;
}

}  // namespace

void RegisterStartupBenchmarks() {
  RegisterScreen("screen/startup/ours",
                 [](benchmark::State& state) { StartUp(state, RGB_PROGRAM); })
      ->Iterations(kLaunches)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  RegisterScreen("screen/startup/bare_fltk",
                 [](benchmark::State& state) { StartUp(state, RGB_BARE_WINDOW); })
      ->Iterations(kLaunches)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

}  // namespace rgb_benchmarks
