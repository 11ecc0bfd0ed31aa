// Whole runs, as a click runs them: the handlers of TForm1, three passes each with its
// synchronous repaint. Headless ("run/...", the repaints only count) and on a private screen
// ("screen/run/...", the real FLTK backend), at 0.25 ×, 1 × and 4 × the image area through the
// density scaling. Plus our repaint alone: Image1->Repaint() on the shared-memory screen and
// the image painter on both of its X paths.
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

void ScreenRun(benchmark::State& state, Fill fill) {
  TForm1& form = ShownWindow(static_cast<int>(state.range(0)));
  for (auto _ : state) RunOnce(form, fill);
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

// The painter alone on a plain window of either server: Paint, then XSync, as the image's peer
// does. On the server without MIT-SHM it must fall back to XPutImage.
void PainterRepaint(benchmark::State& state, bool shared_memory_server) {
  using Path = platform::fltk::ImagePainter::Path;
  RawWindow window(shared_memory_server ? SharedMemoryDisplay() : PlainDisplay(), kImageWidth,
                   kImageHeight);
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
  const Path expected = shared_memory_server ? Path::kSharedMemory : Path::kPutImage;
  if (painter.ActivePath() != expected) Fail(state, "the painter took the wrong path");
  if (!ScreenShows(window.display(), window.window(), 0, 0, dib, kImageWidth, kImageHeight)) {
    Fail(state, "the screen does not show the image");
  }
}

void Scaled(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgName("ppi")
      ->Arg(kQuarterAreaDensity)
      ->Arg(kDesignDensity)
      ->Arg(kFourfoldAreaDensity)
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

void RegisterRunBenchmarks() {
  Scaled(benchmark::RegisterBenchmark("run/scan_lines", HeadlessRun, Fill::kScanLines));
  Scaled(benchmark::RegisterBenchmark("run/canvas_pixels", HeadlessRun, Fill::kCanvasPixels));
}

void RegisterScreenBenchmarks() {
  Scaled(RegisterScreen("screen/run/scan_lines", [](benchmark::State& state) {
           ScreenRun(state, Fill::kScanLines);
         })->UseRealTime());
  Scaled(RegisterScreen("screen/run/canvas_pixels", [](benchmark::State& state) {
           ScreenRun(state, Fill::kCanvasPixels);
         })->UseRealTime());
  RegisterScreen("screen/repaint/image1", ImageRepaint)->UseRealTime();
  RegisterScreen("screen/repaint/painter_shared_memory", [](benchmark::State& state) {
    PainterRepaint(state, true);
  })->UseRealTime();
  RegisterScreen("screen/repaint/painter_put_image", [](benchmark::State& state) {
    PainterRepaint(state, false);
  })->UseRealTime();
}

}  // namespace rgb_benchmarks
