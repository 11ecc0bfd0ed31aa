// Per-pixel costs, headless, each over the pixels of a whole run (three passes over the image)
// per iteration. The goal's floor: the call floor (call_floor/call_floor.h), the simplest shared
// library making the two calls of a "Canvas.Pixels" pixel, called at every pixel as the fill
// calls ours (the program's own fill is run/canvas_pixels, run_benchmarks.cpp). For information:
// our graphics call alone, the register floor (register_floor.h: every check against values held
// in registers), the flat loop (every check, no calls, no layers), a bare call through a pointer,
// pixman's 1 × 1 fill and an uncached nearest-colour search.
#include <pixman.h>

#include <array>
#include <cstddef>
#include <stdexcept>

#include "bench/color_table.h"
#include "bench/fill_benchmarks.h"
#include "benchmarks/call_floor/call_floor.h"
#include "benchmarks/register_floor.h"
#include "benchmarks/suite.h"
#include "platform/graphics/tcolor.h"
#include "platform/raster/device_context.h"
#include "platform/raster/nearest_color.h"

namespace rgb_benchmarks {
namespace {

// The flat loop, for information: every check a pixel set through Image1's canvas makes, written
// as one loop over plain data, with no calls and no object layers: the canvas fetched afresh (and a
// missing one refused), its handle checked against the handle table, the colour converted and its
// nearest table entry found (the last answer remembered), the pixel's row and column checked, the
// byte stored, and the change reported (the image's invalid flag tested, set on the first change,
// which tells the window system). Like the program, it reads every value from memory at every
// pixel. The loop is a function of its own that knows nothing about the objects it is given
// (noipa: the compiler may not specialise it for this caller), and what needs the outside world
// (the nearest-colour search, the window system) is a call.
namespace flat_loop {

struct Surface {
  std::uint8_t* bits;
  std::ptrdiff_t stride;
  int width;
  int height;
  platform::COLORREF last_color;
  std::uint8_t last_index;
  const platform::ColorTable* table;
};
struct Slot {
  Surface* surface;
  std::uint32_t handle;
};
struct Canvas {
  std::uint32_t handle;
};
struct Image {
  int width;
  int height;
  Canvas* canvas;
  bool invalid;
  int invalidations;
};

constexpr std::uint32_t kSlotMask = 4095;
Slot slots[kSlotMask + 1];
thread_local std::uint32_t last_error = 0;

[[noreturn, gnu::noinline]] void NoCanvas() { throw std::logic_error("no bitmap"); }
[[gnu::noinline]] void Invalidate(Image& image) { ++image.invalidations; }

[[gnu::noipa]] void Fill(Image& image, platform::TColor color) {
  const int height = image.height;
  for (int y = 0; y < height; ++y) {
    const int width = image.width;
    for (int x = 0; x < width; ++x) {
      const Canvas* canvas = image.canvas;
      if (canvas == nullptr) [[unlikely]]
        NoCanvas();
      const std::uint32_t handle = canvas->handle;
      const Slot& slot = slots[handle & kSlotMask];
      if (handle == 0 || slot.handle != handle) [[unlikely]] {
        last_error = 6;
      } else {
        Surface& surface = *slot.surface;
        const platform::COLORREF rgb = platform::ColorToRGB(color) & 0x00FFFFFF;
        if (static_cast<unsigned>(x) < static_cast<unsigned>(surface.width) &&
            static_cast<unsigned>(y) < static_cast<unsigned>(surface.height)) [[likely]] {
          if (rgb != surface.last_color) [[unlikely]] {
            surface.last_index = platform::NearestTableIndex(*surface.table, rgb);
            surface.last_color = rgb;
          }
          surface.bits[y * surface.stride + x] = surface.last_index;
        }
      }
      if (!image.invalid) [[unlikely]] {
        image.invalid = true;
        Invalidate(image);
      }
    }
  }
}

}  // namespace flat_loop

void FlatLoop(benchmark::State& state) {
  HeadlessWindow window;
  platform::Dib8& dib = window.Form().Image1->Picture()->Graphic()->Surface();
  flat_loop::Surface surface{dib.Bits().data(), dib.Stride(),          dib.Width(),
                             dib.Height(),      platform::CLR_INVALID, 0,
                             &dib.Table()};
  constexpr std::uint32_t kHandle = (1u << 12) | 7u;
  flat_loop::slots[kHandle & flat_loop::kSlotMask] = {&surface, kHandle};
  flat_loop::Canvas canvas{kHandle};
  flat_loop::Image image{window.Form().Image1->Width(), window.Form().Image1->Height(), &canvas,
                         false, 0};
  for (auto _ : state) {
    for (const platform::TColor color : bench::kCanvasPassColors) {
      flat_loop::Fill(image, color);
      image.invalid = false;  // the repaint after each pass
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRunPixels);
  if (!ImageHolds(window.Form(), bench::kBlueIndex)) Fail(state, "the loop left a wrong pixel");
  if (image.invalidations != 3 * state.iterations()) Fail(state, "the loop lost a change");
}

// The register floor on Image1's bitmap: its bytes, its table, a handle of the floor's own. The
// window system is told by a counter.
void RegisterFloor(benchmark::State& state) {
  HeadlessWindow window;
  platform::Dib8& dib = window.Form().Image1->Picture()->Graphic()->Surface();
  register_floor::Surface surface{dib.Bits().data(), dib.Stride(), dib.Width(), dib.Height(),
                                  &dib.Table()};
  register_floor::Canvas canvas{&surface, 0};
  canvas.handle = register_floor::MakeHandle(surface);
  std::int64_t told = 0;
  register_floor::Image image{
      window.Form().Image1->Width(),
      window.Form().Image1->Height(),
      &canvas,
      false,
      [](register_floor::Image& shown) { ++*static_cast<std::int64_t*>(shown.observer); },
      &told};
  for (auto _ : state) {
    for (const platform::TColor color : bench::kCanvasPassColors) {
      register_floor::Fill(image, color);
      image.unseen_change = false;  // the repaint after each pass
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRunPixels);
  register_floor::DeleteHandle(canvas.handle);
  if (!ImageHolds(window.Form(), bench::kBlueIndex)) Fail(state, "the floor left a wrong pixel");
  if (told != 3 * state.iterations()) Fail(state, "the floor lost a change");
}

// The call floor on Image1's bitmap: its bytes, its table, a handle of the floor's own. The
// window system is told by a counter.
void CallFloor(benchmark::State& state) {
  HeadlessWindow window;
  platform::Dib8& dib = window.Form().Image1->Picture()->Graphic()->Surface();
  call_floor::Surface surface{dib.Bits().data(), dib.Stride(), dib.Width(), dib.Height(),
                              &dib.Table()};
  std::int64_t told = 0;
  call_floor::Picture picture{
      false, [](call_floor::Picture& shown) { ++*static_cast<std::int64_t*>(shown.observer); },
      &told};
  call_floor::Bitmap bitmap{{&surface, &picture, 0}};
  call_floor::Image image{window.Form().Image1->Width(), window.Form().Image1->Height(), &bitmap};
  for (auto _ : state) {
    for (const platform::TColor color : bench::kCanvasPassColors) {
      call_floor::Pass(image, color);
      picture.unseen_change = false;  // the repaint after each pass
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRunPixels);
  call_floor::DeleteHandle(bitmap.canvas.handle);
  if (!ImageHolds(window.Form(), bench::kBlueIndex)) Fail(state, "the floor left a wrong pixel");
  if (told != 3 * state.iterations()) Fail(state, "the floor lost a change");
}

// A bare call, for information: one bounds check and one byte store behind a pointer the
// compiler cannot see through.
struct BareTarget {
  std::uint8_t* bits;
  int width;
  int height;
  std::ptrdiff_t stride;
};
using BareStore = void (*)(BareTarget&, int, int, std::uint8_t);

__attribute__((noinline)) void StoreChecked(BareTarget& target, int x, int y, std::uint8_t index) {
  if (static_cast<unsigned>(x) < static_cast<unsigned>(target.width) &&
      static_cast<unsigned>(y) < static_cast<unsigned>(target.height)) {
    target.bits[y * target.stride + x] = index;
  }
}
BareStore volatile bare_store = StoreChecked;

void BareCall(benchmark::State& state) {
  HeadlessWindow window;
  platform::Dib8& dib = window.Form().Image1->Picture()->Graphic()->Surface();
  BareTarget target{dib.Bits().data(), dib.Width(), dib.Height(), dib.Stride()};
  for (auto _ : state) {
    for (const std::uint8_t index : bench::kScanLinePassIndices) {
      const BareStore store = bare_store;
      for (int y = 0; y < target.height; ++y) {
        for (int x = 0; x < target.width; ++x) store(target, x, y, index);
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRunPixels);
  if (!ImageHolds(window.Form(), bench::kBlueIndex))
    Fail(state, "the bare call left a wrong pixel");
}

// The graphics call alone, on the canvas's device context: no canvas lookup, no change report.
void DeviceContextSetPixel(benchmark::State& state) {
  HeadlessWindow window;
  const platform::HDC dc = window.Form().Image1->Canvas()->Handle();
  for (auto _ : state) {
    for (const platform::TColor color : bench::kCanvasPassColors) {
      const platform::COLORREF rgb = platform::ColorToRGB(color);
      for (int y = 0; y < kImageHeight; ++y) {
        for (int x = 0; x < kImageWidth; ++x) platform::SetPixel(dc, x, y, rgb);
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRunPixels);
  if (!ImageHolds(window.Form(), bench::kBlueIndex)) Fail(state, "SetPixel left a wrong pixel");
}

// A peer: pixman's general fill, one 1 × 1 rectangle per pixel, on the same 8-bit rows.
void PixmanFill1x1(benchmark::State& state) {
  HeadlessWindow window;
  platform::Dib8& dib = window.Form().Image1->Picture()->Graphic()->Surface();
  auto* bits = reinterpret_cast<std::uint32_t*>(dib.Bits().data());
  const int stride_words = static_cast<int>(dib.Stride() / 4);
  for (auto _ : state) {
    for (const std::uint8_t index : bench::kScanLinePassIndices) {
      for (int y = 0; y < kImageHeight; ++y) {
        for (int x = 0; x < kImageWidth; ++x) pixman_fill(bits, stride_words, 8, x, y, 1, 1, index);
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRunPixels);
  if (!ImageHolds(window.Form(), bench::kBlueIndex)) Fail(state, "pixman left a wrong pixel");
}

// The exact nearest-colour rule without a cache: all 256 entries compared on every call (green
// 128 is in no table entry, so the search never stops early). Items are calls.
void NearestSearchUncached(benchmark::State& state) {
  platform::ColorTable table;
  bench::BuildColorTable(table);
  const platform::COLORREF green = platform::ColorToRGB(platform::clGreen);
  std::uint8_t index = 0;
  for (auto _ : state) {
    for (int x = 0; x < kImageWidth; ++x) {
      benchmark::DoNotOptimize(table);
      index = platform::NearestTableIndex(table, green);
      benchmark::DoNotOptimize(index);
    }
  }
  state.SetItemsProcessed(state.iterations() * kImageWidth);
  if (table[index] != platform::RGBQUAD{0, 153, 0, 0}) Fail(state, "wrong nearest entry");
}

}  // namespace

void RegisterPixelBenchmarks() {
  benchmark::RegisterBenchmark("pixel/call_floor", CallFloor);
  benchmark::RegisterBenchmark("pixel/register_floor", RegisterFloor);
  benchmark::RegisterBenchmark("pixel/flat_loop", FlatLoop);
  benchmark::RegisterBenchmark("pixel/bare_call", BareCall);
  benchmark::RegisterBenchmark("pixel/dc_set_pixel", DeviceContextSetPixel);
  benchmark::RegisterBenchmark("pixel/pixman_fill_1x1", PixmanFill1x1);
  benchmark::RegisterBenchmark("pixel/nearest_search_uncached", NearestSearchUncached);
}

}  // namespace rgb_benchmarks
