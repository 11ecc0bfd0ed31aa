// TBitmap, TCanvas and TPicture: the class library's bitmap, its drawing surface and the
// picture that holds it.
//
// Ownership: a TPicture owns its bitmap, a bitmap owns its pixels and its canvas, a canvas owns
// its device context.
//
// Change tracking, the one way it is done: every operation that changes the pixels or the
// table (a pixel set, a drawing, a resize) reports it up that chain with TBitmap::Changed, which
// ends in TPicture::Changed. The picture keeps one mark, "changed since its observer last caught
// up", and tells its observer only when that mark goes from clear to set; the observer clears it
// again (ChangesSeen) once it has shown the picture. A fill that sets every pixel thus reports
// every pixel, at the cost of one test of the mark each, and the observer hears once. Nothing
// repaints from inside a report. There is no change counter.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/api.h"
#include "platform/graphics/tcolor.h"
#include "platform/raster/device_context.h"
#include "platform/raster/dib.h"

namespace platform {

class TBitmap;
class TPicture;

// This layer's display is 8-bit indexed, so device format and 8 bits per pixel store pixels
// the same way; the format is kept because programs ask for and read it.
enum class TPixelFormat { pfDevice, pf8bit };

// A bitmap's drawing surface; every canvas is part of one bitmap.
class RGB_PLATFORM_API TCanvas {
 public:
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // The device context on the bitmap, made on first use. It stays valid until the bitmap's
  // pixels are replaced (resizing, clearing); after that the old handle is refused.
  HDC Handle();

  // Sets pixel (x, y) to the table entry nearest to `color` with SetPixel on the device context,
  // and reports the change. A pixel outside the bitmap is left alone (the change is still
  // reported).
  void SetPixels(int x, int y, TColor color);
  // The colour of pixel (x, y), or -1 outside the bitmap.
  TColor Pixels(int x, int y);

  // Copies `graphic` onto this canvas with its top-left corner at (x, y). Between identical
  // tables the indices are copied as they are; otherwise each colour becomes the nearest entry
  // of this bitmap's table.
  void Draw(int x, int y, TBitmap& graphic);

 private:
  friend class TBitmap;
  explicit TCanvas(TBitmap& bitmap) noexcept : bitmap_(bitmap) {}
  ~TCanvas();
  void FreeHandle() noexcept;

  TBitmap& bitmap_;
  HDC handle_{};
};

class RGB_PLATFORM_API TBitmap {
 public:
  TBitmap();
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;
  ~TBitmap();

  // Back to the state of a new bitmap: no pixels, device format, the default table.
  void Clear();

  TPixelFormat PixelFormat() const noexcept { return pixel_format_; }
  void SetPixelFormat(TPixelFormat format);

  int Width() const noexcept { return surface_->Width(); }
  int Height() const noexcept { return surface_->Height(); }
  // Resizing keeps the pixels that stay inside and fills the new ones with index 255.
  // Throws EWin32Error when the pixels cannot be had.
  void SetWidth(int width);
  void SetHeight(int height);

  // The first byte of row `row` (row 0 at the top); bytes 0 to Width()-1 are its pixels.
  // Drawing here is synchronous, so nothing is pending when the address is handed out.
  // Throws EInvalidGraphicOperation for a row outside 0..Height()-1.
  std::uint8_t* ScanLine(int row);

  TCanvas* Canvas() noexcept { return &canvas_; }

  // The pixels and table; borrowed, valid until the bitmap is resized or cleared.
  Dib8& Surface() noexcept { return *surface_; }
  const Dib8& Surface() const noexcept { return *surface_; }

  // Reports a change of the pixels or the table to the holding picture, if any.
  void Changed() noexcept;

 private:
  friend class TPicture;
  void Resize(int width, int height);
  void ReplaceSurface(std::unique_ptr<Dib8> surface) noexcept;

  TPixelFormat pixel_format_ = TPixelFormat::pfDevice;
  std::unique_ptr<Dib8> surface_;  // never null
  TPicture* holder_ = nullptr;
  // Last: its device context is freed before the pixels it draws on.
  TCanvas canvas_{*this};
};

// Told when a picture changes after its observer last caught up (TPicture::ChangesSeen); must
// not repaint from inside the call.
class RGB_PLATFORM_API PictureObserver {
 public:
  virtual void PictureChanged(TPicture& picture) noexcept = 0;

 protected:
  ~PictureObserver() = default;
};

class RGB_PLATFORM_API TPicture {
 public:
  TPicture() = default;
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;
  ~TPicture();

  // The held bitmap; an empty one is made and held first when the picture holds none.
  TBitmap* Bitmap();
  // The held graphic, or nullptr while the picture is empty.
  TBitmap* Graphic() noexcept { return bitmap_.get(); }
  const TBitmap* Graphic() const noexcept { return bitmap_.get(); }

  // The change report: marks the picture changed and, when the mark was clear, tells the
  // observer. Called for every change, once per pixel by the per-pixel fill.
  void Changed() noexcept {
    if (!unseen_change_) FirstUnseenChange();
  }
  // Whether the picture changed since the observer last caught up.
  bool HasUnseenChange() const noexcept { return unseen_change_; }
  // The observer has shown the picture as it is now: clears the mark, so the next change is
  // told again.
  void ChangesSeen() noexcept { unseen_change_ = false; }

  // Whether the observer is being told of a change just now; it must not repaint then.
  bool TellingObserver() const noexcept { return telling_observer_; }

  // A new observer starts caught up: it is told of the next change.
  void SetObserver(PictureObserver* observer) noexcept {
    observer_ = observer;
    unseen_change_ = false;
  }

 private:
  void FirstUnseenChange() noexcept;

  std::unique_ptr<TBitmap> bitmap_;
  bool unseen_change_ = false;
  bool telling_observer_ = false;
  PictureObserver* observer_ = nullptr;
};

}  // namespace platform
