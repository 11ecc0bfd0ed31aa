// The benchmark suite: one binary. Headless benchmarks need no display; "screen/..." ones start
// private Xvfb servers on first use. Exits 1 when a benchmark found a wrong result.
#include "benchmarks/suite.h"

int main(int argc, char** argv) {
  rgb_benchmarks::RegisterPixelBenchmarks();
  rgb_benchmarks::RegisterRawLimits();
  rgb_benchmarks::RegisterRunBenchmarks();
  rgb_benchmarks::RegisterScreenBenchmarks();
  rgb_benchmarks::RegisterStartupBenchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  rgb_benchmarks::ShutdownScreens();
  return rgb_benchmarks::AnyFailed() ? 1 : 0;
}
