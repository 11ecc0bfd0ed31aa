// Whole runs, as a click runs them: the handlers of TForm1, three passes each with its
// synchronous repaint. Headless ("run/...", the repaints only count) and on the toolkit's screen
// (the real FLTK backend), at 0.25 × to 16 × the image area through the density scaling. Plus our
// repaint alone: Image1->Repaint() and the image painter on a plain window.
#include <stdexcept>

#include "bench/color_table.h"
#include "benchmarks/screens.h"
#include "benchmarks/suite.h"
#include "platform/fltk/image_painter.h"

namespace rgb_benchmarks {
namespace {

enum class Fill { kCanvasPixels, kScanLines };

void RunOnce(TForm1& form, Fill fill) {
  if (fill == Fill::kCanvasPixels) {
    form.PointFillingOfCanvas(nullptr);
  } else {
    form.FillingOfScanLines(nullptr);
  }
}

void ReportRun(benchmark::State& state, TForm1& form) {
  const std::int64_t pixels = std::int64_t{kPasses} * form.Image1->Width() * form.Image1->Height();
  state.SetItemsProcessed(state.iterations() * pixels);
  state.counters["pixels_per_run"] = static_cast<double>(pixels);
  if (!ImageHolds(form, bench::kBlueIndex)) Fail(state, "the run left a wrong pixel");
}

void HeadlessRun(benchmark::State& state, Fill fill) {
  HeadlessWindow window(static_cast<int>(state.range(0)));
  for (auto _ : state) RunOnce(window.Form(), fill);
  ReportRun(state, window.Form());
}

void ScreenRun(benchmark::State& state, Fill fill, Timing timing = Timing::kBackToBack) {
  TForm1& form = ShownWindow(static_cast<int>(state.range(0)));
  if (timing == Timing::kBackToBack) {
    for (auto _ : state) RunOnce(form, fill);
  } else {
    TimeAfterIdleGap(state, [&form, fill] { RunOnce(form, fill); });
  }
  ReportRun(state, form);
  // The last repaint must have put the blue image on screen.
  const platform::Dib8& dib = form.Image1->Picture()->Graphic()->Surface();
  if (!ScreenShows(ToolkitDisplay(), FormWindowId(form), form.Image1->Left(), form.Image1->Top(),
                   dib, dib.Width(), dib.Height())) {
    Fail(state, "the screen does not show the image");
  }
}

// Our repaint through the whole stack: TImage::Repaint, its peer, the painter, XSync.
void ImageRepaint(benchmark::State& state) {
  TForm1& form = ShownWindow(kDesignDensity);
  form.FillingOfScanLines(nullptr);
  for (auto _ : state) form.Image1->Repaint();
  const platform::Dib8& dib = form.Image1->Picture()->Graphic()->Surface();
  state.SetItemsProcessed(state.iterations() * dib.Width() * dib.Height());
  if (!ScreenShows(ToolkitDisplay(), FormWindowId(form), form.Image1->Left(), form.Image1->Top(),
                   dib, dib.Width(), dib.Height())) {
    Fail(state, "the screen does not show the image");
  }
}

// The painter alone on a plain window of the toolkit's server, on a connection of its own:
// Paint, then XSync, as the image's peer does.
void PainterRepaint(benchmark::State& state) {
  using Path = platform::fltk::ImagePainter::Path;
  RawWindow window(ToolkitDisplayName(), kImageWidth, kImageHeight);
  HeadlessWindow source;
  source.Form().FillingOfScanLines(nullptr);
  const platform::Dib8& dib = source.Form().Image1->Picture()->Graphic()->Surface();
  platform::fltk::ImagePainter painter(window.display(), window.visual());
  // The first paint makes the painter's image (and shared segment); that is not a repaint.
  painter.Paint(dib, window.window(), window.gc(), 0, 0, kImageWidth, kImageHeight);
  XSync(window.display(), False);
  for (auto _ : state) {
    painter.Paint(dib, window.window(), window.gc(), 0, 0, kImageWidth, kImageHeight);
    XSync(window.display(), False);
  }
  state.SetItemsProcessed(state.iterations() * kImageWidth * kImageHeight);
  const Path expected =
      ToolkitLink() == Link::kLocalSharedMemory ? Path::kSharedMemory : Path::kPutImage;
  if (painter.ActivePath() != expected) Fail(state, "the painter took the wrong path");
  if (!ScreenShows(window.display(), window.window(), 0, 0, dib, kImageWidth, kImageHeight)) {
    Fail(state, "the screen does not show the image");
  }
}

}  // namespace

void RegisterRunBenchmarks() {
  for (const auto& [name, fill] : {std::pair{"scan_lines", Fill::kScanLines},
                                   std::pair{"canvas_pixels", Fill::kCanvasPixels}}) {
    ScaledFromQuarterTo16(
        benchmark::RegisterBenchmark((std::string("run/") + name).c_str(), HeadlessRun, fill));
  }
}

void RegisterScreenBenchmarks() {
  const std::string prefix = ScreenPrefix();
  for (const auto& [name, fill] : {std::pair{"scan_lines", Fill::kScanLines},
                                   std::pair{"canvas_pixels", Fill::kCanvasPixels}}) {
    const Fill chosen = fill;
    auto* registered = RegisterScreen(prefix + "run/" + name, [chosen](benchmark::State& state) {
                         ScreenRun(state, chosen);
                       })->UseRealTime();
    // Over the slower links only the area steps the goals name: 1 × and 16 ×.
    if (ToolkitLink() == Link::kLocalSharedMemory) {
      ScaledFromQuarterTo16(registered);
    } else {
      AtOneAnd16(registered);
    }
    if (ToolkitLink() != Link::kLocalSharedMemory) break;  // only "Scan Lines" goes remote
  }
  if (ToolkitLink() != Link::kLocalSharedMemory) {
    // A click after a pause, held against the raw pipeline after the same pause
    // (raw/click/...).
    RegisterClick(prefix + "click/scan_lines", [](benchmark::State& state) {
      ScreenRun(state, Fill::kScanLines, Timing::kAfterIdleGap);
    });
  } else {
    // On the local screen, both buttons as a person clicks them, a pause before each: the
    // contrast the window shows, caches and the processor's state as a pause leaves them.
    for (const auto& [name, fill] : {std::pair{"scan_lines", Fill::kScanLines},
                                     std::pair{"canvas_pixels", Fill::kCanvasPixels}}) {
      const Fill chosen = fill;
      RegisterClick(prefix + "click/" + name, [chosen](benchmark::State& state) {
        ScreenRun(state, chosen, Timing::kAfterIdleGap);
      });
    }
  }
  RegisterScreen(prefix + "repaint/image1", ImageRepaint)->UseRealTime();
  RegisterScreen(prefix + "repaint/painter", PainterRepaint)->UseRealTime();
}

}  // namespace rgb_benchmarks
