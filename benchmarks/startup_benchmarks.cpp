// Start-up to the complete first frame, and peak memory there: the real program against a bare
// FLTK window with the same controls that opens the display the way the program does, the same
// window shown the toolkit's ordinary way (show() opens the display, with setlocale and the
// locale's input method; for information), and an Xlib + Xft window drawing the same texts. Each
// is launched as a fresh process, one at a time, on a screen where nothing else shows, in turns.
//
// The screen is watched through the DAMAGE extension on the root window: every drawing reports.
// After each report the window's area is read back. A launch is over once the area has not
// changed for kQuiet; the complete first frame is the moment the area first showed what it
// shows at the end, and peak memory is the child's high-water mark (VmHWM) read then, before it
// is stopped. The first frame anyone could see is the first read-back that differs from the
// empty screen; launches where it was not the complete frame are counted (the goal table wants
// none for the program, and tests/gui checks the same on every test run).
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "benchmarks/screens.h"
#include "benchmarks/startup.h"
#include "benchmarks/suite.h"

namespace rgb_benchmarks {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 15;
constexpr auto kFrameDeadline = std::chrono::seconds(10);
// Longer than any pause between two draws of a start-up, so the last change has happened.
constexpr auto kQuiet = std::chrono::milliseconds(400);
// The client area of every window measured: at (168, 45), the test window's size at 96 dpi.
constexpr int kAreaX = 168;
constexpr int kAreaY = 45;
constexpr int kAreaWidth = 702;
constexpr int kAreaHeight = 346;

struct Launch {
  double first_frame_ms;     // to the first change of the area anyone could see
  double complete_frame_ms;  // to the first showing of the final content
  double peak_rss_mib;       // VmHWM when the area had been still for kQuiet
  double cpu_ms;             // the child's own, user and system, until it was stopped
  bool first_frame_complete;
};

// The window's area as the screen shows it, one 32-bit word a pixel.
std::vector<std::uint32_t> ReadArea(Display* display) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), kAreaX, kAreaY, kAreaWidth,
                            kAreaHeight, AllPlanes, ZPixmap);
  if (image == nullptr) throw std::runtime_error("cannot read the screen back");
  std::vector<std::uint32_t> area(static_cast<std::size_t>(kAreaWidth) * kAreaHeight);
  for (int y = 0; y < kAreaHeight; ++y) {
    std::memcpy(&area[static_cast<std::size_t>(y) * kAreaWidth],
                image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line,
                static_cast<std::size_t>(kAreaWidth) * 4);
  }
  XDestroyImage(image);
  for (std::uint32_t& pixel : area) pixel &= 0xFFFFFF;
  return area;
}

bool AllBlack(const std::vector<std::uint32_t>& area) {
  return std::all_of(area.begin(), area.end(), [](std::uint32_t p) { return p == 0; });
}

double PeakResidentMib(pid_t child) {
  std::ifstream status("/proc/" + std::to_string(child) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024.0;
  }
  throw std::runtime_error("no VmHWM for the child");
}

class ScreenWatch {
 public:
  explicit ScreenWatch(Display* display) : display_(display) {
    int error_base = 0;
    if (!XDamageQueryExtension(display_, &event_base_, &error_base)) {
      throw std::runtime_error("the launch server has no DAMAGE extension");
    }
    damage_ = XDamageCreate(display_, DefaultRootWindow(display_), XDamageReportNonEmpty);
    XSync(display_, False);
  }
  ~ScreenWatch() { XDamageDestroy(display_, damage_); }

  // Waits up to `timeout` for the screen to change; true when it did. Re-arms the report.
  bool WaitForChange(Clock::duration timeout) {
    const auto deadline = Clock::now() + timeout;
    while (true) {
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == event_base_ + XDamageNotify) {
          XDamageSubtract(display_, damage_, None, None);
          return true;
        }
      }
      const auto left = deadline - Clock::now();
      if (left <= Clock::duration::zero()) return false;
      pollfd ready{ConnectionNumber(display_), POLLIN, 0};
      poll(&ready, 1,
           static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count() +
                            1));
    }
  }

  // Drops reports that are already queued.
  void Drain() {
    XSync(display_, False);
    XDamageSubtract(display_, damage_, None, None);
    XSync(display_, False);
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
    }
  }

 private:
  Display* display_;
  int event_base_ = 0;
  Damage damage_ = 0;
};

Launch LaunchOnce(Display* display, ScreenWatch& watch, const std::string& program) {
  if (!AllBlack(ReadArea(display))) throw std::runtime_error("the screen was not empty");
  watch.Drain();
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  struct Sample {
    Clock::time_point at;
    std::vector<std::uint32_t> area;
  };
  std::vector<Sample> samples;
  const auto deadline = start + kFrameDeadline;
  bool still = false;
  while (Clock::now() < deadline) {
    if (!watch.WaitForChange(samples.empty() ? deadline - Clock::now() : kQuiet)) {
      still = !samples.empty();
      break;
    }
    const auto at = Clock::now();
    std::vector<std::uint32_t> area = ReadArea(display);
    if (samples.empty() && AllBlack(area)) continue;  // drawing elsewhere on the screen
    if (!samples.empty() && samples.back().area == area) continue;
    samples.push_back(Sample{at, std::move(area)});
  }
  const double peak = still ? PeakResidentMib(child) : 0.0;
  kill(child, SIGTERM);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  if (!still) throw std::runtime_error(program + " showed no frame that stayed");
  // Samples hold only changes, so the last one is the final content, first shown then.
  const auto ms = [start](Clock::time_point at) {
    return std::chrono::duration<double, std::milli>(at - start).count();
  };
  const auto seconds = [](const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; };
  return Launch{ms(samples.front().at), ms(samples.back().at), peak,
                (seconds(usage.ru_utime) + seconds(usage.ru_stime)) * 1000, samples.size() == 1};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Program {
  const char* name;
  const char* path;
  std::vector<Launch> launches;
};

}  // namespace

// One iteration launches every program once, in an order that turns each round, so a change
// in the machine's load falls on all of them alike. Manual time is the first program's.
void MeasureStartUps(benchmark::State& state, const std::vector<StartUpProgram>& launched) {
  std::vector<Program> programs;
  for (const StartUpProgram& program : launched)
    programs.push_back({program.name, program.path, {}});
  setenv("DISPLAY", LaunchDisplay().c_str(), 1);
  Display* display = XOpenDisplay(LaunchDisplay().c_str());
  if (display == nullptr) {
    Fail(state, "cannot open the launch screen");
    return;
  }
  try {
    ScreenWatch watch(display);
    // One launch each untimed first, so every program starts with warm file caches.
    for (const Program& program : programs) LaunchOnce(display, watch, program.path);
    std::size_t round = 0;
    for (auto _ : state) {
      for (std::size_t i = 0; i < programs.size(); ++i) {
        Program& program = programs[(round + i) % programs.size()];
        program.launches.push_back(LaunchOnce(display, watch, program.path));
      }
      state.SetIterationTime(programs.front().launches.back().complete_frame_ms / 1000);
      ++round;
    }
  } catch (const std::exception& error) {
    Fail(state, error.what());
  }
  XCloseDisplay(display);
  for (const Program& program : programs) {
    if (program.launches.empty()) return;
    std::vector<double> complete_ms;
    std::vector<double> rss;
    std::vector<double> cpu_ms;
    int incomplete = 0;
    for (const Launch& launch : program.launches) {
      complete_ms.push_back(launch.complete_frame_ms);
      rss.push_back(launch.peak_rss_mib);
      cpu_ms.push_back(launch.cpu_ms);
      if (!launch.first_frame_complete) ++incomplete;
    }
    const std::string prefix = std::string(program.name) + ".";
    state.counters[prefix + "frame_median_ms"] = Median(complete_ms);
    state.counters[prefix + "frame_fastest_ms"] =
        *std::min_element(complete_ms.begin(), complete_ms.end());
    state.counters[prefix + "frame_slowest_ms"] =
        *std::max_element(complete_ms.begin(), complete_ms.end());
    state.counters[prefix + "rss_median_mib"] = Median(rss);
    state.counters[prefix + "rss_least_mib"] = *std::min_element(rss.begin(), rss.end());
    state.counters[prefix + "rss_most_mib"] = *std::max_element(rss.begin(), rss.end());
    state.counters[prefix + "cpu_median_ms"] = Median(cpu_ms);
    state.counters[prefix + "incomplete_first_frames"] = incomplete;
  }
}

void MeasureStartUp(benchmark::State& state) {
  MeasureStartUps(state, {{"ours", RGB_PROGRAM},
                          {"bare_fltk", RGB_BARE_WINDOW},
                          {"bare_fltk_toolkit_open", RGB_BARE_WINDOW_TOOLKIT_OPEN},
                          {"xlib_xft", RGB_XFT_WINDOW}});
}

benchmark::internal::Benchmark* RegisterStartUp(const std::string& name,
                                                std::function<void(benchmark::State&)> body) {
  return RegisterScreen(name, std::move(body))
      ->Iterations(kRounds)
      ->Repetitions(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

void RegisterStartupBenchmarks() {
  RegisterStartUp("screen/startup", MeasureStartUp);
  RegisterStartupAccessibilityBenchmarks();
}

}  // namespace rgb_benchmarks
