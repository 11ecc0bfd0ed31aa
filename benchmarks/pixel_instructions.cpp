// What a pixel set costs in instructions, for valgrind's callgrind, which counts them without
// noise: one "Canvas.Pixels" run of the test window, built headless, through the program's own
// handler, and the same three passes through the call floor (call_floor/call_floor.h). Each is a
// function of its own, CountedCanvasPixelsRun and CountedCallFloorRun, whose inclusive count over
// the run's pixels is the cost of a pixel set; benchmarks/goals.py runs this under callgrind and
// reads the two. Each is run once, uncounted, before the counted run, so neither pays for a first
// use. Exits 1 when either leaves a wrong pixel.
#include <cstdint>
#include <cstdio>
#include <memory>

#include "bench/color_table.h"
#include "bench/fill_benchmarks.h"
#include "benchmarks/call_floor/call_floor.h"
#include "platform/raster/dib.h"
#include "shell/test_window.h"
#include "tests/support/headless_window.h"

namespace rgb_benchmarks {

[[gnu::noinline]] void CountedCanvasPixelsRun(TForm1& form) { form.PointFillingOfCanvas(nullptr); }

[[gnu::noinline]] void CountedCallFloorRun(call_floor::Image& image, call_floor::Picture& picture) {
  for (const platform::TColor color : bench::kCanvasPassColors) {
    call_floor::Pass(image, color);
    picture.unseen_change = false;  // the repaint after each pass
  }
}

namespace {

bool Holds(const platform::Dib8& dib, std::uint8_t index) {
  for (int y = 0; y < dib.Height(); ++y) {
    for (int x = 0; x < dib.Width(); ++x) {
      if (dib.Row(y)[x] != index) return false;
    }
  }
  return true;
}

}  // namespace
}  // namespace rgb_benchmarks

int main() {
  using namespace rgb_benchmarks;
  test_support::HeadlessWindow ours;
  // The floor's pixels: a bitmap of the same size and table as Image1's.
  const platform::TImage& image1 = *ours.Form().Image1;
  const std::unique_ptr<platform::Dib8> floor_dib =
      platform::Dib8::Create(image1.Width(), image1.Height(),
                             ours.Form().Image1->Picture()->Graphic()->Surface().Table(), 0xFF);
  platform::Dib8& dib = *floor_dib;
  call_floor::Surface surface{dib.Bits().data(), dib.Stride(), dib.Width(), dib.Height(),
                              &dib.Table()};
  call_floor::Picture picture{false, [](call_floor::Picture&) {}, nullptr};
  call_floor::Bitmap bitmap{{&surface, &picture, 0}};
  call_floor::Image image{image1.Width(), image1.Height(), &bitmap};
  // A first run of each, not counted: the handle made, the nearest entries found.
  ours.Form().PointFillingOfCanvas(nullptr);
  for (const platform::TColor color : bench::kCanvasPassColors) call_floor::Pass(image, color);
  CountedCanvasPixelsRun(ours.Form());
  CountedCallFloorRun(image, picture);
  const platform::Dib8& our_dib = ours.Form().Image1->Picture()->Graphic()->Surface();
  if (!Holds(our_dib, bench::kBlueIndex) || !Holds(dib, bench::kBlueIndex)) {
    std::fprintf(stderr, "a run left a wrong pixel\n");
    return 1;
  }
  std::printf("pixels per run: %lld\n", static_cast<long long>(3LL * ours.Form().Image1->Width() *
                                                               ours.Form().Image1->Height()));
  return 0;
}
