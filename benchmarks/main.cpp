// The benchmark suite: one binary. Headless benchmarks need no display; "screen/..." ones start
// private Xvfb servers on first use. With --toolkit_link=unix or --toolkit_link=tcp it runs only
// the remote set ("remote/unix/...", "remote/tcp/..."), the toolkit on that link. Exits 1 when a
// benchmark found a wrong result, 2 on a bad argument, and 77 when the TCP link cannot be set up
// here (no private network namespace), which test runners count as skipped.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string_view>

#include "benchmarks/screens.h"
#include "benchmarks/suite.h"

namespace {

constexpr int kExitSkipped = 77;

// Removes --toolkit_link=... from the arguments; the link it names, or the local one.
bool TakeToolkitLink(int& argc, char** argv, rgb_benchmarks::Link& link) {
  constexpr std::string_view kFlag = "--toolkit_link=";
  link = rgb_benchmarks::Link::kLocalSharedMemory;
  int kept = 1;
  bool good = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (!argument.starts_with(kFlag)) {
      argv[kept++] = argv[i];
      continue;
    }
    const std::string_view value = argument.substr(kFlag.size());
    if (value == "unix") {
      link = rgb_benchmarks::Link::kLocalPlain;
    } else if (value == "tcp") {
      link = rgb_benchmarks::Link::kTcp;
    } else if (value != "shm") {
      good = false;
    }
  }
  argc = kept;
  argv[argc] = nullptr;
  return good;
}

}  // namespace

int main(int argc, char** argv) {
  rgb_benchmarks::Link link;
  if (!TakeToolkitLink(argc, argv, link)) {
    std::fprintf(stderr, "--toolkit_link takes shm, unix or tcp\n");
    return 2;
  }
  try {
    rgb_benchmarks::SetToolkitLink(link);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "the remote benchmarks cannot run here: %s\n", error.what());
    return kExitSkipped;
  }
  if (link == rgb_benchmarks::Link::kLocalSharedMemory) {
    rgb_benchmarks::RegisterPixelBenchmarks();
    rgb_benchmarks::RegisterRawLimits();
    rgb_benchmarks::RegisterRunBenchmarks();
    rgb_benchmarks::RegisterScreenBenchmarks();
    rgb_benchmarks::RegisterStartupBenchmarks();
    rgb_benchmarks::RegisterStartupInputBenchmarks();
    rgb_benchmarks::RegisterTextDrawingBenchmarks();
  } else {
    rgb_benchmarks::RegisterRemoteBenchmarks();
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  rgb_benchmarks::ShutdownScreens();
  return rgb_benchmarks::AnyFailed() ? 1 : 0;
}
