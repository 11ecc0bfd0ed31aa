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

#include "platform/graphics/tcolor.h"
#include "platform/raster/device_context.h"
#include "platform/raster/dib.h"

namespace platform {

class TBitmap;
class TPicture;

// This layer's display is 8-bit indexed, so device format and 8 bits per pixel store pixels
// the same way; the format is kept because programs ask for and read it.
enum class TPixelFormat { pfDevice, pf8bit };

// A bitmap's drawing surface. Every canvas is part of one bitmap: TBitmap derives from it
// (privately: a bitmap is not used as a canvas, it has one), so a canvas finds its bitmap by
// address arithmetic rather than by loading a pointer, once per pixel on the per-pixel path.
class TCanvas {
 public:
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // The device context on the bitmap, made on first use. It stays valid until the bitmap's
  // pixels are replaced (resizing, clearing); after that the old handle is refused.
  HDC Handle() { return handle_ != HDC{} ? handle_ : MakeHandle(); }

  // Sets pixel (x, y) to the table entry nearest to `color` and reports the change. A pixel
  // outside the bitmap is left alone (the change is still reported). Inline: the per-pixel
  // fill makes one call per pixel. When the handle is made, the colour is no system colour, its
  // nearest entry is remembered and the picture is already marked changed, the pixel is stored
  // right here; anything else goes the long way, out of line.
  void SetPixels(int x, int y, TColor color);
  TColor Pixels(int x, int y);

  // Copies `graphic` onto this canvas with its top-left corner at (x, y). Between identical
  // tables the indices are copied as they are; otherwise each colour becomes the nearest entry
  // of this bitmap's table.
  void Draw(int x, int y, TBitmap& graphic);

 private:
  friend class TBitmap;
  TCanvas() = default;
  ~TCanvas();
  TBitmap& Owner() noexcept;
  HDC MakeHandle();
  [[gnu::cold, gnu::noinline]] void SetPixelsTheLongWay(int x, int y, TColor color);
  void FreeHandle() noexcept;

  HDC handle_{};
};

class TBitmap : private TCanvas {
 public:
  TBitmap();
  // Stands in for the bitmap of a picture that holds none: it has no pixels, and every use of
  // its canvas throws EInvalidOperation. An image hands out its canvas then, so the per-pixel
  // path needs no branch of its own for a missing bitmap.
  static constexpr TBitmap* Missing() noexcept { return &missing_; }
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

  TCanvas* Canvas() noexcept { return this; }

  // The pixels and table; borrowed, valid until the bitmap is resized or cleared.
  Dib8& Surface() noexcept { return *surface_; }
  const Dib8& Surface() const noexcept { return *surface_; }

  // Reports a change of the pixels or the table to the holding picture.
  void Changed() noexcept;
  // Whether a report now would change nothing: the holding picture is marked changed already.
  bool ChangeAlreadyReported() const noexcept;

 private:
  friend class TCanvas;
  friend class TPicture;
  struct MissingTag {};
  constexpr explicit TBitmap(MissingTag) noexcept {}
  void Resize(int width, int height);
  void ReplaceSurface(std::unique_ptr<Dib8> surface) noexcept;

  // Never null: a bitmap no picture holds reports to NoHolder(), a picture marked changed for
  // good and observed by no one, so a report tests no pointer.
  static constexpr TPicture* NoHolder() noexcept { return &no_holder_; }
  static TPicture no_holder_;
  static TBitmap missing_;

  TPixelFormat pixel_format_ = TPixelFormat::pfDevice;
  std::unique_ptr<Dib8> surface_;  // null only in Missing()
  TPicture* holder_ = NoHolder();
};

// Told when a picture changes after its observer last caught up (TPicture::ChangesSeen); must
// not repaint from inside the call.
class PictureObserver {
 public:
  virtual void PictureChanged(TPicture& picture) noexcept = 0;

 protected:
  ~PictureObserver() = default;
};

class TPicture {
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
  // The held bitmap, or TBitmap::Missing() while the picture is empty: one load, no branch, for
  // the per-pixel path.
  TBitmap* HeldOrMissing() const noexcept { return held_or_missing_; }

  // The change report: marks the picture changed and, when the mark was clear, tells the
  // observer. Called for every change, once per pixel by the per-pixel fill; inline, so a
  // report on a picture already marked costs a load and a test.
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
  friend class TBitmap;  // its NoHolder() is a picture marked changed for good
  struct MarkedForGood {};
  constexpr explicit TPicture(MarkedForGood) noexcept : unseen_change_(true) {}
  void FirstUnseenChange() noexcept;

  std::unique_ptr<TBitmap> bitmap_;
  TBitmap* held_or_missing_ = TBitmap::Missing();
  bool unseen_change_ = false;
  bool telling_observer_ = false;
  PictureObserver* observer_ = nullptr;
};

inline void TBitmap::Changed() noexcept { holder_->Changed(); }
inline bool TBitmap::ChangeAlreadyReported() const noexcept { return holder_->HasUnseenChange(); }

inline TBitmap& TCanvas::Owner() noexcept { return static_cast<TBitmap&>(*this); }

inline void TCanvas::SetPixels(int x, int y, TColor color) {
  // Each check reads its value first and they are combined without branching, so a loop of
  // pixel sets has one branch to the long way (ReadyToSet says why).
  const detail::ReadyPixel pixel = detail::ReadyToSet(handle_, y, static_cast<COLORREF>(color));
  if (!(pixel.ready & (color >= 0) & Owner().ChangeAlreadyReported())) {
    SetPixelsTheLongWay(x, y, color);
    return;
  }
  detail::Store(pixel, x);
}

}  // namespace platform
