// The call floor of the per-pixel goal: the simplest shared library that exports the two calls a
// "Canvas.Pixels" pixel makes, each with every check the program's call makes. A caller asks it
// for the image's canvas at every pixel (ImageCanvas: refused while the image holds no bitmap)
// and sets the pixel through that canvas (SetPixel: the colour converted, the device context's
// handle made on first use and checked against the handle table, the pixel clipped, the nearest
// table entry found with the last answer remembered, the byte stored, and the change reported,
// which tells the window the first time after each repaint). It gives the same bytes, remembered
// colour, last error, change reports and exception as the program
// (tests/unit/benchmarks/floors_test.cpp).
//
// Built as the platform's libraries are (platform/CMakeLists.txt) and called through its symbol
// table, at every pixel, as the program calls the platform.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/graphics/tcolor.h"
#include "platform/raster/color_ref.h"

#define RGB_CALL_FLOOR_API __attribute__((visibility("default")))

namespace rgb_benchmarks::call_floor {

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

// What holds the bitmap: its change mark, whose setting tells `first_change` (the window).
struct Picture {
  bool unseen_change = false;
  void (*first_change)(Picture& picture) = nullptr;
  void* observer = nullptr;  // for `first_change`
};

// A bitmap's drawing surface: its device context once made (0 until then).
struct Canvas {
  Surface* surface = nullptr;
  Picture* picture = nullptr;
  std::uint32_t handle = 0;
};

struct Bitmap {
  Canvas canvas;
};

// The image control: its size and the bitmap it holds (nullptr while none).
struct Image {
  int width = 0;
  int height = 0;
  Bitmap* bitmap = nullptr;
};

// Device contexts: a handle names a slot and must match the slot's live handle.
RGB_CALL_FLOOR_API std::uint32_t MakeHandle(Surface& surface);
RGB_CALL_FLOOR_API void DeleteHandle(std::uint32_t handle);

// The canvas of the image's bitmap. Throws platform::EInvalidOperation while it holds none.
RGB_CALL_FLOOR_API Canvas* ImageCanvas(Image& image);
// Sets pixel (x, y) to the entry nearest to `color` and reports the change; a pixel outside the
// bitmap is left alone, a stale handle sets ERROR_INVALID_HANDLE (the change is reported).
RGB_CALL_FLOOR_API void SetPixel(Canvas& canvas, int x, int y, platform::TColor color);

// One pass as the per-pixel fill makes it, in the caller: for every pixel, the image's canvas
// asked for and the pixel set through it, two calls into the floor's library.
inline void Pass(Image& image, platform::TColor color) {
  const int height = image.height;
  for (int y = 0; y < height; ++y) {
    const int width = image.width;
    for (int x = 0; x < width; ++x) SetPixel(*ImageCanvas(image), x, y, color);
  }
}

}  // namespace rgb_benchmarks::call_floor
