// The raw limits a run is held against, with nothing of ours in between: filling rows with
// memset, filling 32-bit pixels, expanding indices to 32-bit pixels through the table (the plain
// loop), and putting an image on a window with XShmPutImage or XPutImage, each followed by XSync.
// Composed from those, the floors of a "Scan Lines" run: three passes of [fill rows, expand,
// XShmPutImage, XSync] (the same steps as ours), three passes of [32-bit fill straight into the
// shared image, XShmPutImage, XSync] (no indexed bitmap at all), and, on the remote links, three
// passes of [fill rows, expand, XPutImage, XSync] on the toolkit's own connection. Plus our
// expansion alone, the toolkit's own image drawing, and XDrawPoint into a pixmap (a per-pixel
// peer).
#include <FL/Fl.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <cwchar>
#include <memory>
#include <stdexcept>
#include <vector>

#include "bench/color_table.h"
#include "bench/fill_benchmarks.h"
#include "benchmarks/call_floor/call_floor.h"
#include "benchmarks/screens.h"
#include "benchmarks/suite.h"
#include "platform/forms/scaling.h"
#include "platform/raster/expand.h"

namespace rgb_benchmarks {
namespace {

constexpr std::int64_t kImagePixels = std::int64_t{kImageWidth} * kImageHeight;

// The image's size at a density, as the layout scales it.
struct Size {
  int width;
  int height;
  explicit Size(int pixels_per_inch = kDesignDensity)
      : width(platform::MulDiv(kImageWidth, pixels_per_inch, kDesignDensity)),
        height(platform::MulDiv(kImageHeight, pixels_per_inch, kDesignDensity)) {}
  std::int64_t Pixels() const { return std::int64_t{width} * height; }
};

// 8-bit rows and the 32-bit lookup of the benchmark table, made without any of our code but
// the table itself.
struct IndexedRows {
  Size size;
  std::ptrdiff_t stride = (size.width + 3) & ~3;
  std::vector<std::uint8_t> bits = std::vector<std::uint8_t>(stride * size.height, 0xFF);
  std::array<std::uint32_t, 256> lookup{};

  explicit IndexedRows(Size image = Size()) : size(image) {
    platform::ColorTable table;
    bench::BuildColorTable(table);
    for (std::size_t i = 0; i < table.size(); ++i) lookup[i] = EntryRgb(table[i]);
  }
  void Fill(std::uint8_t index) {
    for (int y = 0; y < size.height; ++y) std::memset(&bits[y * stride], index, size.width);
  }
  void Expand(char* out, int bytes_per_line) const {
    for (int y = 0; y < size.height; ++y) {
      const std::uint8_t* from = &bits[y * stride];
      auto* to = reinterpret_cast<std::uint32_t*>(out + std::ptrdiff_t{y} * bytes_per_line);
      for (int x = 0; x < size.width; ++x) to[x] = lookup[from[x]];
    }
  }
};

// Straight into 32-bit pixels, as a program without an indexed bitmap would colour them, at
// memory speed: wmemset fills 32-bit units (wchar_t here) with the C library's fastest stores.
static_assert(sizeof(wchar_t) == sizeof(std::uint32_t));
void Fill32(char* out, int bytes_per_line, Size size, std::uint32_t pixel) {
  for (int y = 0; y < size.height; ++y) {
    std::wmemset(reinterpret_cast<wchar_t*>(out + std::ptrdiff_t{y} * bytes_per_line),
                 static_cast<wchar_t>(pixel), static_cast<std::size_t>(size.width));
  }
}

void RowMemset(benchmark::State& state) {
  IndexedRows rows;
  for (auto _ : state) {
    rows.Fill(bench::kRedIndex);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kImagePixels);
}

// Memory speed for the expansion's output: the same 32-bit pixels, written without looking
// anything up.
void Fill32Bits(benchmark::State& state) {
  std::vector<std::uint32_t> out(kImagePixels);
  const Size size;
  for (auto _ : state) {
    Fill32(reinterpret_cast<char*>(out.data()), size.width * 4, size, 0x00FF0000);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kImagePixels);
}

void Expand8To32(benchmark::State& state) {
  IndexedRows rows;
  std::vector<std::uint32_t> out(kImagePixels);
  for (auto _ : state) {
    rows.Expand(reinterpret_cast<char*>(out.data()), kImageWidth * 4);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kImagePixels);
}

// Ours, as the painter runs it: the fastest kernel this processor has, or a chosen one.
void ExpandOurs(benchmark::State& state, platform::ExpandKernel kernel) {
  if (!platform::KernelRunsHere(kernel)) {
    state.SkipWithError("this processor lacks the kernel's instructions");
    return;
  }
  IndexedRows rows;
  rows.Fill(bench::kGreenIndex);
  const platform::PixelLookup lookup(rows.lookup);
  std::vector<std::uint32_t> out(kImagePixels);
  for (auto _ : state) {
    platform::ExpandRowsWith(kernel, lookup, rows.bits.data(), rows.stride, out.data(),
                             kImageWidth * 4, kImageWidth, kImageHeight);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kImagePixels);
  if (out.back() != rows.lookup[bench::kGreenIndex]) Fail(state, "wrong pixel");
}

// A 32-bit image in a shared segment attached to the server of `window`.
class SharedImage {
 public:
  explicit SharedImage(const RawWindow& window, Size size = Size()) : display_(window.display()) {
    image_ = XShmCreateImage(display_, window.visual().visual, window.visual().depth, ZPixmap,
                             nullptr, &segment_, size.width, size.height);
    if (image_ == nullptr) throw std::runtime_error("XShmCreateImage failed");
    segment_.shmid =
        shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * size.height,
               IPC_CREAT | 0600);
    segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
    segment_.readOnly = False;
    XShmAttach(display_, &segment_);
    XSync(display_, False);
    shmctl(segment_.shmid, IPC_RMID, nullptr);
  }
  ~SharedImage() {
    XShmDetach(display_, &segment_);
    XSync(display_, False);
    shmdt(segment_.shmaddr);
    image_->data = nullptr;
    XDestroyImage(image_);
  }
  XImage* image() const noexcept { return image_; }

 private:
  Display* display_;
  XShmSegmentInfo segment_{};
  XImage* image_ = nullptr;
};

bool WindowShowsColor(const RawWindow& window, Size size, std::uint32_t rgb) {
  return ScreenPixel(window.display(), window.window(), size.width - 1, size.height - 1) == rgb &&
         ScreenPixel(window.display(), window.window(), 0, 0) == rgb;
}

// What every raw three-pass floor shares: one pass untimed (the program's window has painted
// before its runs, and the first touch of a shared segment's pages is no repaint), the run's
// three passes per iteration, and the window showing the last pass's colour at the end.
template <typename Pass>
void TimeThreePasses(benchmark::State& state, const RawWindow& window, Size size,
                     const IndexedRows& rows, Pass pass, Timing timing = Timing::kBackToBack) {
  pass(bench::kWhiteIndex);
  const auto three_passes = [&pass] {
    for (const std::uint8_t index : bench::kScanLinePassIndices) pass(index);
  };
  if (timing == Timing::kBackToBack) {
    for (auto _ : state) three_passes();
  } else {
    TimeAfterIdleGap(state, three_passes);
  }
  state.SetItemsProcessed(state.iterations() * kPasses * size.Pixels());
  state.counters["pixels_per_run"] = static_cast<double>(kPasses * size.Pixels());
  if (!WindowShowsColor(window, size, rows.lookup[bench::kBlueIndex])) {
    Fail(state, "not on screen");
  }
}

void ShmPutSync(benchmark::State& state) {
  RawWindow window(SharedMemoryDisplay(), kImageWidth, kImageHeight);
  SharedImage shared(window);
  IndexedRows rows;
  rows.Fill(bench::kGreenIndex);
  rows.Expand(shared.image()->data, shared.image()->bytes_per_line);
  for (auto _ : state) {
    XShmPutImage(window.display(), window.window(), window.gc(), shared.image(), 0, 0, 0, 0,
                 kImageWidth, kImageHeight, False);
    XSync(window.display(), False);
  }
  state.SetItemsProcessed(state.iterations() * kImagePixels);
  if (!WindowShowsColor(window, Size(), rows.lookup[bench::kGreenIndex])) {
    Fail(state, "not on screen");
  }
}

// Three passes of the same steps as a "Scan Lines" run: [fill rows, expand, XShmPutImage, XSync].
void ShmPipelineThreePasses(benchmark::State& state) {
  RawWindow window(SharedMemoryDisplay(), kImageWidth, kImageHeight);
  SharedImage shared(window);
  IndexedRows rows;
  const auto pass = [&](std::uint8_t index) {
    rows.Fill(index);
    rows.Expand(shared.image()->data, shared.image()->bytes_per_line);
    XShmPutImage(window.display(), window.window(), window.gc(), shared.image(), 0, 0, 0, 0,
                 kImageWidth, kImageHeight, False);
    XSync(window.display(), False);
  };
  TimeThreePasses(state, window, Size(), rows, pass);
}

// The least any way of colouring the image three times can do on a local screen: three passes
// of [32-bit fill straight into the shared image, XShmPutImage, XSync], at the image's size for
// the density (the goal compares the designed size; the larger ones show what the memory
// system alone makes of the growth).
void ShmFill32ThreePasses(benchmark::State& state) {
  const Size size(static_cast<int>(state.range(0)));
  RawWindow window(SharedMemoryDisplay(), size.width, size.height);
  SharedImage shared(window, size);
  const IndexedRows rows;
  const auto pass = [&](std::uint8_t index) {
    Fill32(shared.image()->data, shared.image()->bytes_per_line, size, rows.lookup[index]);
    XShmPutImage(window.display(), window.window(), window.gc(), shared.image(), 0, 0, 0, 0,
                 size.width, size.height, False);
    XSync(window.display(), False);
  };
  TimeThreePasses(state, window, size, rows, pass);
}

// The colour a "Canvas.Pixels" pass sets where a "Scan Lines" pass stores `index`.
platform::TColor PassColor(std::uint8_t index) {
  switch (index) {
    case bench::kRedIndex:
      return platform::clRed;
    case bench::kGreenIndex:
      return platform::clGreen;
    case bench::kBlueIndex:
      return platform::clBlue;
    default:
      return platform::clWhite;
  }
}

// The floor of what a "Canvas.Pixels" run costs beyond a "Scan Lines" run, from outside, at the
// image's size for the density: three passes of [colour the 8-bit rows, expand, XShmPutImage,
// XSync], the rows coloured pixel by pixel through the call floor (call_floor/call_floor.h) or by
// memset. Both leave the caches as a run does (the expansion and the server's copy pass over the
// image between passes), so their difference, per pixel set, is the call floor as the outside row
// needs it.
void ShmRowsPipelineThreePasses(benchmark::State& state, bool pixel_by_pixel) {
  const Size size(static_cast<int>(state.range(0)));
  RawWindow window(SharedMemoryDisplay(), size.width, size.height);
  SharedImage shared(window, size);
  IndexedRows rows(size);
  platform::ColorTable table;
  bench::BuildColorTable(table);
  call_floor::Surface surface{rows.bits.data(), rows.stride, size.width, size.height, &table};
  call_floor::Picture picture{false, [](call_floor::Picture&) {}, nullptr};
  call_floor::Bitmap bitmap{{&surface, &picture, 0}};
  call_floor::Image image{size.width, size.height, &bitmap};
  const auto pass = [&](std::uint8_t index) {
    if (pixel_by_pixel) {
      call_floor::Pass(image, PassColor(index));
      picture.unseen_change = false;  // the repaint below
    } else {
      rows.Fill(index);
    }
    rows.Expand(shared.image()->data, shared.image()->bytes_per_line);
    XShmPutImage(window.display(), window.window(), window.gc(), shared.image(), 0, 0, 0, 0,
                 size.width, size.height, False);
    XSync(window.display(), False);
  };
  TimeThreePasses(state, window, size, rows, pass);
  call_floor::DeleteHandle(bitmap.canvas.handle);
}

// An XImage over pixels of our own, sent with XPutImage.
class PlainImage {
 public:
  PlainImage(const RawWindow& window, Size size)
      : pixels_(static_cast<std::size_t>(size.Pixels())) {
    image_ = XCreateImage(window.display(), window.visual().visual, window.visual().depth, ZPixmap,
                          0, reinterpret_cast<char*>(pixels_.data()), size.width, size.height, 32,
                          size.width * 4);
    if (image_ == nullptr) throw std::runtime_error("XCreateImage failed");
  }
  ~PlainImage() {
    image_->data = nullptr;
    XDestroyImage(image_);
  }
  XImage* image() const noexcept { return image_; }

 private:
  std::vector<std::uint32_t> pixels_;
  XImage* image_ = nullptr;
};

// The transfer alone, on the toolkit's connection: XPutImage + XSync of a ready image.
void PutImageSync(benchmark::State& state) {
  ShownWindow(kDesignDensity);  // opens the toolkit
  const Size size;
  RawWindow window(ToolkitDisplay(), size.width, size.height);
  PlainImage plain(window, size);
  IndexedRows rows;
  rows.Fill(bench::kGreenIndex);
  rows.Expand(plain.image()->data, plain.image()->bytes_per_line);
  for (auto _ : state) {
    XPutImage(window.display(), window.window(), window.gc(), plain.image(), 0, 0, 0, 0, size.width,
              size.height);
    XSync(window.display(), False);
  }
  state.SetItemsProcessed(state.iterations() * size.Pixels());
  if (!WindowShowsColor(window, size, rows.lookup[bench::kGreenIndex])) {
    Fail(state, "not on screen");
  }
}

// The floor of a "Scan Lines" run without shared memory: three passes of [fill rows, expand,
// XPutImage, XSync], at the image's size for the density, on the connection the program's window
// uses (or on one of its own), into a plain window beside the shown test window.
void PutImagePipelineThreePasses(benchmark::State& state, bool own_connection,
                                 Timing timing = Timing::kBackToBack) {
  const int pixels_per_inch = static_cast<int>(state.range(0));
  ShownWindow(pixels_per_inch);  // the same window, so the screen holds the same
  const Size size(pixels_per_inch);
  std::unique_ptr<RawWindow> holder =
      own_connection ? std::make_unique<RawWindow>(ToolkitDisplayName(), size.width, size.height)
                     : std::make_unique<RawWindow>(ToolkitDisplay(), size.width, size.height);
  RawWindow& window = *holder;
  PlainImage plain(window, size);
  IndexedRows rows(size);
  const auto pass = [&](std::uint8_t index) {
    rows.Fill(index);
    rows.Expand(plain.image()->data, plain.image()->bytes_per_line);
    XPutImage(window.display(), window.window(), window.gc(), plain.image(), 0, 0, 0, 0, size.width,
              size.height);
    XSync(window.display(), False);
  };
  TimeThreePasses(state, window, size, rows, pass, timing);
}

// The toolkit's own way: fl_draw_image of 24-bit rows in a widget's draw(), then flush and
// XSync. FLTK 1.3 sends it with XPutImage.
class RgbView final : public Fl_Widget {
 public:
  RgbView(int x, int y, const std::vector<std::uint8_t>& rgb)
      : Fl_Widget(x, y, kImageWidth, kImageHeight), rgb_(rgb) {}
  void draw() override { fl_draw_image(rgb_.data(), x(), y(), w(), h(), 3); }

 private:
  const std::vector<std::uint8_t>& rgb_;
};

void ToolkitDrawImageSync(benchmark::State& state) {
  ShownWindow(kDesignDensity);  // opens the toolkit
  std::vector<std::uint8_t> rgb(kImagePixels * 3, 0);
  for (std::size_t i = 1; i < rgb.size(); i += 3) rgb[i] = 204;
  Fl_Window window(kPlainWindowLeft, 0, kImageWidth, kImageHeight);
  RgbView view(0, 0, rgb);
  window.end();
  window.show();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((!window.visible() || window.damage() != 0) &&
         std::chrono::steady_clock::now() < deadline) {
    Fl::wait(0.01);
  }
  for (auto _ : state) {
    view.redraw();
    Fl::flush();
    XSync(fl_display, False);
  }
  state.SetItemsProcessed(state.iterations() * kImagePixels);
  const bool shown =
      ScreenPixel(fl_display, fl_xid(&window), kImageWidth - 1, kImageHeight - 1) == 0x00CC00;
  window.hide();
  Fl::flush();
  if (!shown) Fail(state, "not on screen");
}

// A per-pixel peer with a screen: one XDrawPoint per pixel into a pixmap, as Xlib batches them,
// and one XSync per run.
void XDrawPointPixmap(benchmark::State& state) {
  RawWindow window(SharedMemoryDisplay(), 1, 1);
  Display* display = window.display();
  const Pixmap pixmap =
      XCreatePixmap(display, window.window(), kImageWidth, kImageHeight, window.visual().depth);
  IndexedRows rows;
  for (auto _ : state) {
    for (const std::uint8_t index : bench::kScanLinePassIndices) {
      XSetForeground(display, window.gc(), rows.lookup[index]);
      for (int y = 0; y < kImageHeight; ++y) {
        for (int x = 0; x < kImageWidth; ++x) XDrawPoint(display, pixmap, window.gc(), x, y);
      }
    }
    XSync(display, False);
  }
  state.SetItemsProcessed(state.iterations() * kRunPixels);
  const bool drawn = ScreenPixel(display, pixmap, kImageWidth - 1, kImageHeight - 1) ==
                     rows.lookup[bench::kBlueIndex];
  XFreePixmap(display, pixmap);
  if (!drawn) Fail(state, "the pixmap holds a wrong pixel");
}

}  // namespace

void RegisterRawLimits() {
  benchmark::RegisterBenchmark("raw/row_memset", RowMemset);
  benchmark::RegisterBenchmark("raw/fill_32", Fill32Bits);
  benchmark::RegisterBenchmark("raw/expand_8_to_32", Expand8To32);
  benchmark::RegisterBenchmark("raw/expand_ours", ExpandOurs, platform::BestExpandKernel());
  benchmark::RegisterBenchmark("raw/expand_ours_portable", ExpandOurs,
                               platform::ExpandKernel::kPortable);
  RegisterScreen("screen/raw/shm_put_sync", ShmPutSync)->UseRealTime();
  RegisterScreen("screen/raw/shm_pipeline_3_passes", ShmPipelineThreePasses)->UseRealTime();
  ScaledFromQuarterTo16(RegisterScreen("screen/raw/shm_fill32_3_passes", ShmFill32ThreePasses))
      ->UseRealTime();
  RegisterScreen("screen/raw/fltk_draw_image_sync", ToolkitDrawImageSync)->UseRealTime();
  for (const bool pixel_by_pixel : {true, false}) {
    RegisterScreen(pixel_by_pixel ? "screen/raw/shm_call_floor_pipeline_3_passes"
                                  : "screen/raw/shm_memset_pipeline_3_passes",
                   [pixel_by_pixel](benchmark::State& state) {
                     ShmRowsPipelineThreePasses(state, pixel_by_pixel);
                   })
        ->ArgName("ppi")
        ->Arg(k16FoldAreaDensity)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  RegisterScreen("screen/pixel/xdrawpoint_pixmap", XDrawPointPixmap)->UseRealTime();
}

void RegisterRemoteRawLimits() {
  const std::string prefix = ScreenPrefix();
  RegisterScreen(prefix + "raw/put_image_sync", PutImageSync)->UseRealTime();
  // On the toolkit's connection, as the goal compares; and on a connection of its own, for
  // information (what the connection itself adds).
  for (const bool own_connection : {false, true}) {
    AtOneAnd16(
        RegisterScreen(prefix + "raw/put_image_pipeline_3_passes" + (own_connection ? "_own" : ""),
                       [own_connection](benchmark::State& state) {
                         PutImagePipelineThreePasses(state, own_connection);
                       }))
        ->UseRealTime();
  }
  // A click-like run: after an idle gap, on a connection of its own, against the program's
  // "Scan Lines" click after the same gap (click/scan_lines).
  RegisterClick(prefix + "raw/click/put_image_pipeline_3_passes_own", [](benchmark::State& state) {
    PutImagePipelineThreePasses(state, true, Timing::kAfterIdleGap);
  });
}

}  // namespace rgb_benchmarks
