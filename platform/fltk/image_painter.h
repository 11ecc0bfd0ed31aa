// Puts an 8-bit indexed bitmap on an X window: each row's indices become pixels of the
// window's visual through a 256-entry lookup built from the bitmap's table.
//
// It paints whatever the bitmap holds each time it is asked and keeps nothing of the picture
// between paints but that lookup, rebuilt when the table's generation changes. When to paint is
// decided above it: the image control's invalid state is its picture's change mark (see
// platform/graphics/bitmap.h).
//
// On a TrueColor visual with 32-bit pixels the rows are expanded into an image in shared
// memory (MIT-SHM) when the server is local and offers it, else into an ordinary XImage sent
// with XPutImage. Other visuals go through the toolkit's own image drawing, which handles any
// depth and colormap.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <memory>

#include "platform/raster/dib.h"
#include "platform/raster/expand.h"

namespace platform::fltk {

class ImagePainter {
 public:
  enum class Path { kSharedMemory, kPutImage, kToolkit };

  ImagePainter(Display* display, const XVisualInfo& visual);
  ~ImagePainter();
  ImagePainter(const ImagePainter&) = delete;
  ImagePainter& operator=(const ImagePainter&) = delete;

  // Draws `dib` with its top-left corner at (x, y) of `window`, clipped to `width` × `height`.
  // Returns once the requests are sent; the caller syncs when it must know they are done.
  void Paint(const Dib8& dib, Drawable window, GC gc, int x, int y, int width, int height);

  Path ActivePath() const noexcept { return path_; }

 private:
  struct Buffer;
  void UpdateLookup(const Dib8& dib);
  bool EnsureBuffer(int width, int height);

  Display* display_;
  Visual* visual_;
  int depth_;
  Path path_;
  PixelLookup lookup_;
  // The table generation the lookup was built from; 0 before the first paint.
  std::uint64_t lookup_generation_ = 0;
  std::unique_ptr<Buffer> buffer_;
  int red_shift_ = 0;
  int green_shift_ = 0;
  int blue_shift_ = 0;
};

}  // namespace platform::fltk
