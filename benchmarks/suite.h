// Shared pieces of the benchmark suite: the image geometry the runs use, the test window built
// headless or on a private screen, and how a benchmark reports a wrong result.
//
// Names: "pixel/..." and "raw/..." and "run/..." need no display; "screen/..." run on private
// Xvfb servers that start on first use, with the toolkit on a local socket and MIT-SHM. Run with
// --toolkit_link=unix or --toolkit_link=tcp, the binary instead registers "remote/unix/..." or
// "remote/tcp/...": the same screen benchmarks with the toolkit on a local socket to a server
// without MIT-SHM, or on TCP to 127.0.0.1. Pixel work reports items (pixels) per second.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "shell/test_window.h"
#include "tests/support/headless_window.h"

namespace rgb_benchmarks {

// The image as designed, and the three passes of a run.
inline constexpr int kImageWidth = 569;
inline constexpr int kImageHeight = 329;
inline constexpr int kPasses = 3;
inline constexpr std::int64_t kRunPixels = std::int64_t{kPasses} * kImageWidth * kImageHeight;

// Densities that give 0.25 ×, 1 ×, 4 × and 16 × the designed image area.
inline constexpr int kQuarterAreaDensity = 48;
inline constexpr int kDesignDensity = 96;
inline constexpr int kFourfoldAreaDensity = 192;
inline constexpr int k16FoldAreaDensity = 384;

// Runs `benchmark` at each of those densities ("ppi:48" ... "ppi:384"), reported in ms.
benchmark::internal::Benchmark* ScaledFromQuarterTo16(benchmark::internal::Benchmark* benchmark);

// Runs `benchmark` at the two areas the remote goals name, 1 × and 16 × ("ppi:96", "ppi:384"),
// reported in ms.
benchmark::internal::Benchmark* AtOneAnd16(benchmark::internal::Benchmark* benchmark);

// "screen/" on the local shared-memory link, else "remote/unix/" or "remote/tcp/".
std::string ScreenPrefix();

// A click after a pause: each iteration first leaves the process idle for kClickIdleGap, then
// times `run` alone (manual time). On this two-CPU machine a run that follows idle time is
// slower than back-to-back runs, for the raw pipeline too, so a click is held against a raw
// run after the same gap. Register with UseManualTime and a fixed iteration count.
enum class Timing { kBackToBack, kAfterIdleGap };
inline constexpr auto kClickIdleGap = std::chrono::milliseconds(250);
inline constexpr int kClicksPerRepetition = 3;
void TimeAfterIdleGap(benchmark::State& state, const std::function<void()>& run);

// Registers a screen benchmark timed by TimeAfterIdleGap at 1 × and 16 × the area.
benchmark::internal::Benchmark* RegisterClick(const std::string& name,
                                              std::function<void(benchmark::State&)> body);

// Marks the suite failed (the binary then exits 1) and stops the benchmark with `reason`.
void Fail(benchmark::State& state, const std::string& reason);
bool AnyFailed() noexcept;

// Registers a benchmark that needs a screen: an exception (no server, no window) fails it
// instead of ending the process.
benchmark::internal::Benchmark* RegisterScreen(const std::string& name,
                                               std::function<void(benchmark::State&)> body);

// The test window built on the display-free backend: Image1 holds the prepared bitmap, repaints
// only count.
using test_support::HeadlessWindow;

// True when every pixel byte of `form`'s image (columns 0..W-1 of every row) equals `index`.
bool ImageHolds(TForm1& form, std::uint8_t index);

// Registration, one function per file.
void RegisterPixelBenchmarks();
void RegisterRawLimits();
void RegisterRunBenchmarks();
void RegisterScreenBenchmarks();
void RegisterStartupBenchmarks();
void RegisterStartupInputBenchmarks();
void RegisterTextDrawingBenchmarks();
// On --toolkit_link=unix|tcp: the screen benchmarks and the raw limits that run over the link.
void RegisterRemoteRawLimits();
inline void RegisterRemoteBenchmarks() {
  RegisterScreenBenchmarks();
  RegisterRemoteRawLimits();
}

// Closes the windows and stops the private servers; call once before exit.
void ShutdownScreens() noexcept;

}  // namespace rgb_benchmarks
