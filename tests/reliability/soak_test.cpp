// A soak of the real program: 200 runs of each benchmark in a row (RGB_SOAK_RUNS to change),
// reporting the growth of the resident set and the trend of the run times the program itself
// shows. Not part of the test suite: it is timing-bound by nature. Run it with scripts/soak.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <numeric>
#include <vector>

#include "tests/support/program_fixture.h"

namespace reliability {
namespace {

using namespace test_support;

// The resident set of process `pid` in KiB, from /proc.
long ResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  return -1;
}

double Median(std::vector<long> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

struct Benchmark {
  const char* name;
  DesignedControl button;
  DesignedControl ms;
};

class Soak : public ProgramFixture, public ::testing::WithParamInterface<Benchmark> {};

TEST_P(Soak, MemoryStaysFlatAndRunsDoNotSlowDown) {
  const Benchmark& benchmark = GetParam();
  const char* configured = std::getenv("RGB_SOAK_RUNS");
  const int runs = configured != nullptr ? std::atoi(configured) : 200;
  ASSERT_GE(runs, 40);
  Launch();
  MainWindow();

  std::vector<long> times;
  long resident_after_warm_up = 0;
  for (int run = 0; run < runs; ++run) {
    Click(benchmark.button);
    times.push_back(std::stol(Read(benchmark.ms)));
    // The first runs fill caches (fonts, images, the toolkit's buffers) once.
    if (run == 9) resident_after_warm_up = ResidentKiB(program_->Pid());
  }
  const long resident_at_end = ResidentKiB(program_->Pid());
  const std::size_t quarter = times.size() / 4;
  const double first = Median({times.begin(), times.begin() + quarter});
  const double last = Median({times.end() - quarter, times.end()});
  std::cout << benchmark.name << ": " << runs << " runs; resident set " << resident_after_warm_up
            << " KiB after 10, " << resident_at_end << " KiB after " << runs << " (growth "
            << resident_at_end - resident_after_warm_up << " KiB); median run " << first
            << " ms in the first quarter, " << last << " ms in the last\n";
  // Flat: no more than a page or two of allocator noise per ten runs.
  EXPECT_LT(resident_at_end - resident_after_warm_up, 1024);
  EXPECT_LT(last, first * 1.5 + 5);
  ExpectCloseEndsCleanly();
}

INSTANTIATE_TEST_SUITE_P(Benchmarks, Soak,
                         ::testing::Values(Benchmark{"CanvasPixels", kCanvasPixelsButton,
                                                     kEditCanvasMs},
                                           Benchmark{"ScanLines", kScanLinesButton, kEditMatrixMS}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace reliability
