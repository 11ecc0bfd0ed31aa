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

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/forms/application.h"
#include "platform/forms/null_backend.h"
#include "shell/test_window.h"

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

// "screen/" on the local shared-memory link, else "remote/unix/" or "remote/tcp/".
std::string ScreenPrefix();

// Marks the suite failed (the binary then exits 1) and stops the benchmark with `reason`.
void Fail(benchmark::State& state, const std::string& reason);
bool AnyFailed() noexcept;

// Registers a benchmark that needs a screen: an exception (no server, no window) fails it
// instead of ending the process.
benchmark::internal::Benchmark* RegisterScreen(const std::string& name,
                                               std::function<void(benchmark::State&)> body);

// The test window built through TApplication on the display-free backend, scaled to
// `pixels_per_inch`: Image1 holds the prepared bitmap, repaints only count.
class HeadlessWindow {
 public:
  explicit HeadlessWindow(int pixels_per_inch = kDesignDensity);
  TForm1& Form() noexcept { return *form_; }

 private:
  platform::NullBackend backend_;
  platform::TApplication application_;
  TForm1* form_ = nullptr;
};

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
// The start-up launches of screen/startup, in the environment the caller gives the children.
void MeasureStartUp(benchmark::State& state);
// On --toolkit_link=unix|tcp: the screen benchmarks and the raw limits that run over the link.
void RegisterRemoteRawLimits();
inline void RegisterRemoteBenchmarks() {
  RegisterScreenBenchmarks();
  RegisterRemoteRawLimits();
}

// Closes the windows and stops the private servers; call once before exit.
void ShutdownScreens() noexcept;

}  // namespace rgb_benchmarks
