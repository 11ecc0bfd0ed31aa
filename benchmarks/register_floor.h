// The register floor, for information: what a pixel set through Image1's canvas checks, made at
// every pixel over plain data in one loop without calls, against values held in registers, read
// again only after a slow step: the canvas missing, no handle yet, a stale handle, a system
// colour, a pixel outside the bitmap, a colour not remembered, the change mark clear. It is what
// no call at all would cost. It gives the same bytes, remembered colour, last error, change
// reports and exception as the program (tests/unit/benchmarks/floors_test.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/graphics/tcolor.h"
#include "platform/raster/color_ref.h"

namespace rgb_benchmarks::register_floor {

// A bitmap's pixels (borrowed), its table and the last colour asked for with its nearest entry.
struct Surface {
  std::uint8_t* bits = nullptr;
  std::ptrdiff_t stride = 0;
  int width = 0;
  int height = 0;
  const platform::ColorTable* table = nullptr;
  platform::COLORREF last_color = platform::CLR_INVALID;  // masked; none remembered yet
  std::uint8_t last_index = 0;
};

// The drawing surface of a bitmap: its device context once made (0 until then).
struct Canvas {
  Surface* surface = nullptr;
  std::uint32_t handle = 0;
};

// The image control: its size, its bitmap's canvas (nullptr while it holds no bitmap) and the
// change mark, whose setting tells `first_change` (the window system).
struct Image {
  int width = 0;
  int height = 0;
  Canvas* canvas = nullptr;
  bool unseen_change = false;
  void (*first_change)(Image& image) = nullptr;
  void* observer = nullptr;  // for `first_change`
};

// Device contexts: a handle names a slot and must match the slot's live handle.
std::uint32_t MakeHandle(Surface& surface);
void DeleteHandle(std::uint32_t handle);

// One pass: every pixel of the image's width × height set to `color`, rows from the top.
// Throws platform::EInvalidOperation when the image holds no bitmap and has a pixel to set.
void Fill(Image& image, platform::TColor color);

}  // namespace rgb_benchmarks::register_floor
