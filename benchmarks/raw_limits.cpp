// The raw limits a run is held against, with nothing of ours in between: filling rows with
// memset, expanding indices to 32-bit pixels through the table (the plain loop), and putting a
// 569 × 329 image on a window with XShmPutImage or XPutImage, each followed by XSync. Plus the
// three-pass pipeline of all of them (the floor of a "Scan Lines" run), expansion with
// XPutImage (the floor of a repaint without MIT-SHM), the toolkit's own image drawing, and
// XDrawPoint into a pixmap (a per-pixel peer).
#include <FL/Fl.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <array>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "bench/color_table.h"
#include "bench/fill_benchmarks.h"
#include "benchmarks/screens.h"
#include "benchmarks/suite.h"

namespace rgb_benchmarks {
namespace {

constexpr std::ptrdiff_t kStride = (kImageWidth + 3) & ~3;
constexpr std::int64_t kImagePixels = std::int64_t{kImageWidth} * kImageHeight;

// 8-bit rows and the 32-bit lookup of the benchmark table, made without any of our code but
// the table itself.
struct IndexedRows {
  std::vector<std::uint8_t> bits = std::vector<std::uint8_t>(kStride * kImageHeight, 0xFF);
  std::array<std::uint32_t, 256> lookup{};

  IndexedRows() {
    platform::ColorTable table;
    bench::BuildColorTable(table);
    for (std::size_t i = 0; i < table.size(); ++i) lookup[i] = EntryRgb(table[i]);
  }
  void Fill(std::uint8_t index) {
    for (int y = 0; y < kImageHeight; ++y) std::memset(&bits[y * kStride], index, kImageWidth);
  }
  void Expand(char* out, int bytes_per_line) const {
    for (int y = 0; y < kImageHeight; ++y) {
      const std::uint8_t* from = &bits[y * kStride];
      auto* to = reinterpret_cast<std::uint32_t*>(out + std::ptrdiff_t{y} * bytes_per_line);
      for (int x = 0; x < kImageWidth; ++x) to[x] = lookup[from[x]];
    }
  }
};

void RowMemset(benchmark::State& state) {
  IndexedRows rows;
  for (auto _ : state) {
    rows.Fill(bench::kRedIndex);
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

// A 32-bit image in a shared segment attached to the server of `window`.
class SharedImage {
 public:
  explicit SharedImage(const RawWindow& window) : display_(window.display()) {
    image_ = XShmCreateImage(display_, window.visual().visual, window.visual().depth, ZPixmap,
                             nullptr, &segment_, kImageWidth, kImageHeight);
    if (image_ == nullptr) throw std::runtime_error("XShmCreateImage failed");
    segment_.shmid = shmget(IPC_PRIVATE, image_->bytes_per_line * kImageHeight, IPC_CREAT | 0600);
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

bool WindowShowsColor(const RawWindow& window, std::uint32_t rgb) {
  return ScreenPixel(window.display(), window.window(), kImageWidth - 1, kImageHeight - 1) == rgb &&
         ScreenPixel(window.display(), window.window(), 0, 0) == rgb;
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
  if (!WindowShowsColor(window, rows.lookup[bench::kGreenIndex])) Fail(state, "not on screen");
}

// XPutImage on the server without MIT-SHM, where our fallback paints.
void PutImageSync(benchmark::State& state) {
  RawWindow window(PlainDisplay(), kImageWidth, kImageHeight);
  IndexedRows rows;
  rows.Fill(bench::kGreenIndex);
  std::vector<std::uint32_t> pixels(kImagePixels);
  rows.Expand(reinterpret_cast<char*>(pixels.data()), kImageWidth * 4);
  XImage* image = XCreateImage(window.display(), window.visual().visual, window.visual().depth,
                               ZPixmap, 0, reinterpret_cast<char*>(pixels.data()), kImageWidth,
                               kImageHeight, 32, kImageWidth * 4);
  for (auto _ : state) {
    XPutImage(window.display(), window.window(), window.gc(), image, 0, 0, 0, 0, kImageWidth,
              kImageHeight);
    XSync(window.display(), False);
  }
  image->data = nullptr;
  XDestroyImage(image);
  state.SetItemsProcessed(state.iterations() * kImagePixels);
  if (!WindowShowsColor(window, rows.lookup[bench::kGreenIndex])) Fail(state, "not on screen");
}

// The same with the expansion in it: what a repaint without MIT-SHM has to do at least.
void ExpandPutImageSync(benchmark::State& state) {
  RawWindow window(PlainDisplay(), kImageWidth, kImageHeight);
  IndexedRows rows;
  rows.Fill(bench::kGreenIndex);
  std::vector<std::uint32_t> pixels(kImagePixels);
  XImage* image = XCreateImage(window.display(), window.visual().visual, window.visual().depth,
                               ZPixmap, 0, reinterpret_cast<char*>(pixels.data()), kImageWidth,
                               kImageHeight, 32, kImageWidth * 4);
  for (auto _ : state) {
    rows.Expand(image->data, image->bytes_per_line);
    XPutImage(window.display(), window.window(), window.gc(), image, 0, 0, 0, 0, kImageWidth,
              kImageHeight);
    XSync(window.display(), False);
  }
  image->data = nullptr;
  XDestroyImage(image);
  state.SetItemsProcessed(state.iterations() * kImagePixels);
  if (!WindowShowsColor(window, rows.lookup[bench::kGreenIndex])) Fail(state, "not on screen");
}

// The floor of a "Scan Lines" run: three passes of [fill rows, expand, XShmPutImage, XSync].
void ShmPipelineThreePasses(benchmark::State& state) {
  RawWindow window(SharedMemoryDisplay(), kImageWidth, kImageHeight);
  SharedImage shared(window);
  IndexedRows rows;
  for (auto _ : state) {
    for (const std::uint8_t index : bench::kScanLinePassIndices) {
      rows.Fill(index);
      rows.Expand(shared.image()->data, shared.image()->bytes_per_line);
      XShmPutImage(window.display(), window.window(), window.gc(), shared.image(), 0, 0, 0, 0,
                   kImageWidth, kImageHeight, False);
      XSync(window.display(), False);
    }
  }
  state.SetItemsProcessed(state.iterations() * kRunPixels);
  if (!WindowShowsColor(window, rows.lookup[bench::kBlueIndex])) Fail(state, "not on screen");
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
  ShownWindow(kDesignDensity);  // opens the toolkit on the shared-memory screen
  std::vector<std::uint8_t> rgb(kImagePixels * 3, 0);
  for (std::size_t i = 1; i < rgb.size(); i += 3) rgb[i] = 204;
  Fl_Window window(0, 800, kImageWidth, kImageHeight);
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
  benchmark::RegisterBenchmark("raw/expand_8_to_32", Expand8To32);
  RegisterScreen("screen/raw/shm_put_sync", ShmPutSync)->UseRealTime();
  RegisterScreen("screen/raw/put_image_sync", PutImageSync)->UseRealTime();
  RegisterScreen("screen/raw/expand_put_image_sync", ExpandPutImageSync)->UseRealTime();
  RegisterScreen("screen/raw/shm_pipeline_3_passes", ShmPipelineThreePasses)->UseRealTime();
  RegisterScreen("screen/raw/fltk_draw_image_sync", ToolkitDrawImageSync)->UseRealTime();
  RegisterScreen("screen/pixel/xdrawpoint_pixmap", XDrawPointPixmap)->UseRealTime();
}

}  // namespace rgb_benchmarks
