/*
 * Wraps benchmark bodies for registration and gathers their failures into one process-wide flag. A
 * body passed to RegisterScreen or RegisterClick runs inside a try block, whose handler ends in
 * Fail; bodies may also call Fail directly, and AnyFailed reads the result. Names from
 * ScreenPrefix depend on the toolkit link, so the link must be set before registration.
 */
#include "benchmarks/suite.h"

#include <atomic>
#include <exception>
#include <thread>

#include "benchmarks/screens.h"

namespace rgb_benchmarks {
namespace {

// Nothing resets this, so one failure marks the whole process.
std::atomic<bool> failed{false};

}  // namespace

void Fail(benchmark::State& state, const std::string& reason) {
  failed = true;
  // This does not leave the calling function: a caller outside the timing loop must return by
  // itself.
  state.SkipWithError(reason.c_str());
}

bool AnyFailed() noexcept { return failed; }

benchmark::internal::Benchmark* RegisterScreen(const std::string& name,
                                               std::function<void(benchmark::State&)> body) {
  // The lambda keeps its own copy of `body`, since it runs long after this call returns.
  return benchmark::RegisterBenchmark(name.c_str(), [body](benchmark::State& state) {
    try {
      body(state);
    } catch (const std::exception& error) {
      Fail(state, error.what());
    }
  });
}

void TimeAfterIdleGap(benchmark::State& state, const std::function<void()>& run) {
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    std::this_thread::sleep_for(kClickIdleGap);
    // Read after the sleep, so the 250 ms gap stays out of the reported time.
    const auto start = Clock::now();
    run();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}

benchmark::internal::Benchmark* ScaledFromQuarterTo16(benchmark::internal::Benchmark* benchmark) {
  return benchmark->ArgName("ppi")
      ->Arg(kQuarterAreaDensity)
      ->Arg(kDesignDensity)
      ->Arg(kFourfoldAreaDensity)
      ->Arg(k16FoldAreaDensity)
      ->Unit(benchmark::kMillisecond);
}

benchmark::internal::Benchmark* AtOneAnd16(benchmark::internal::Benchmark* benchmark) {
  return benchmark->ArgName("ppi")
      ->Arg(kDesignDensity)
      ->Arg(k16FoldAreaDensity)
      ->Unit(benchmark::kMillisecond);
}

benchmark::internal::Benchmark* RegisterClick(const std::string& name,
                                              std::function<void(benchmark::State&)> body) {
  return AtOneAnd16(RegisterScreen(name, std::move(body)))
      ->Iterations(kClicksPerRepetition)
      ->UseManualTime();
}

std::string ScreenPrefix() {
  if (ToolkitLink() == Link::kLocalSharedMemory) return "screen/";
  return std::string("remote/") + LinkName(ToolkitLink()) + "/";
}

bool ImageHolds(TForm1& form, std::uint8_t index) {
  const platform::Dib8& dib = form.Image1->Picture()->Graphic()->Surface();
  const int width = form.Image1->Width();
  const int height = form.Image1->Height();
  // A larger surface passes: with 600 columns under a 569-wide image, only columns 0 to 568 are
  // compared.
  if (dib.Width() < width || dib.Height() < height) return false;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = dib.Row(y);
    for (int x = 0; x < width; ++x) {
      if (row[x] != index) return false;
    }
  }
  return true;
}

}  // namespace rgb_benchmarks
