/*
 * Keeps a bitmap's pixels, draws on them and passes word of changes up to the picture that holds
 * it. Single pixels go through a device context made on demand, while Draw works on the surface
 * rows directly; both paths end in TBitmap::Changed. A context points at one particular surface,
 * so new pixels are installed through ReplaceSurface, which drops the context first.
 */
#include "platform/graphics/bitmap.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/raster/nearest_color.h"
#include "platform/system/exception.h"

namespace platform {
namespace {

// The table every new bitmap starts with: the halftone palette.
ColorTable DefaultTable() {
  const HPALETTE palette = CreateHalftonePalette(HDC{});
  if (palette == HPALETTE{}) RaiseLastOSError();
  std::array<PALETTEENTRY, 256> entries{};
  const UINT count = GetPaletteEntries(palette, 0, entries.size(), entries.data());
  // Deleted before the count is checked, so the palette is freed even when the next line throws; a
  // successful delete leaves the last error as it was.
  DeleteObject(palette);
  if (count != entries.size()) RaiseLastOSError();
  ColorTable table{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    table[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
  }
  return table;
}

std::unique_ptr<Dib8> NewSurface(int width, int height, const ColorTable& table) {
  std::unique_ptr<Dib8> surface = Dib8::Create(width, height, table, 0xFF);
  if (!surface) RaiseLastOSError();
  return surface;
}

}  // namespace

TCanvas::~TCanvas() { FreeHandle(); }

HDC TCanvas::Handle() {
  if (handle_ == HDC{}) {
    handle_ = CreateMemoryDC(&bitmap_.Surface());
    if (handle_ == HDC{}) RaiseLastOSError();
  }
  return handle_;
}

void TCanvas::FreeHandle() noexcept {
  if (handle_ == HDC{}) return;
  DeleteDC(handle_);
  handle_ = HDC{};
}

void TCanvas::SetPixels(int x, int y, TColor color) {
  SetPixel(Handle(), x, y, ColorToRGB(color));
  bitmap_.Changed();
}

TColor TCanvas::Pixels(int x, int y) {
  const COLORREF color = platform::GetPixel(Handle(), x, y);
  return color == CLR_INVALID ? -1 : static_cast<TColor>(color);
}

void TCanvas::Draw(int x, int y, TBitmap& graphic) {
  Dib8& target = bitmap_.Surface();
  const Dib8& source = graphic.Surface();
  // Clips to the target. With x = -2, a source 10 wide and a target 5 wide, left is 0 and right is
  // min(8, 5) = 5, and copying starts at source column left - x = 2.
  const int left = std::max(x, 0);
  const int top = std::max(y, 0);
  const int right = std::min(x + source.Width(), target.Width());
  const int bottom = std::min(y + source.Height(), target.Height());
  if (left < right && top < bottom) {
    const std::size_t count = static_cast<std::size_t>(right - left);
    const bool same_table = source.Table() == target.Table();
    std::array<std::uint8_t, 256> map{};
    if (!same_table) {
      for (int i = 0; i < 256; ++i) map[i] = target.NearestIndex(ToColorRef(source.Table()[i]));
    }
    // Rows are walked away from the overlap, so drawing a bitmap onto itself reads each row
    // before it is overwritten.
    const bool upward = &source == &target && y > 0;
    for (int step = 0; step < bottom - top; ++step) {
      // With y = 1 on a bitmap 4 rows high drawn onto itself, rows 3, 2, 1 are filled from rows 2,
      // 1, 0.
      const int row = upward ? bottom - 1 - step : top + step;
      const std::uint8_t* from = source.Row(row - y) + (left - x);
      std::uint8_t* to = target.Row(row) + left;
      if (same_table) {
        // A self-draw with y = 0 shifts pixels within one row, where the ranges can overlap, hence
        // memmove.
        std::memmove(to, from, count);
      } else {
        for (std::size_t i = 0; i < count; ++i) to[i] = map[from[i]];
      }
    }
  }
  bitmap_.Changed();
}

TBitmap::TBitmap() : surface_(NewSurface(0, 0, DefaultTable())) {}

TBitmap::~TBitmap() = default;

void TBitmap::Clear() {
  ReplaceSurface(NewSurface(0, 0, DefaultTable()));
  pixel_format_ = TPixelFormat::pfDevice;
  Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
  if (format == pixel_format_) return;
  pixel_format_ = format;
  Changed();
}

void TBitmap::SetWidth(int width) {
  if (width != Width()) Resize(width, Height());
}

void TBitmap::SetHeight(int height) {
  if (height != Height()) Resize(Width(), height);
}

void TBitmap::Resize(int width, int height) {
  // Made first: if this throws, the old pixels, table and device context stay in place. Negative
  // sizes throw here too, so the cast to size_t below cannot wrap.
  std::unique_ptr<Dib8> resized = NewSurface(width, height, surface_->Table());
  const int rows = std::min(height, Height());
  const std::size_t columns = static_cast<std::size_t>(std::min(width, Width()));
  for (int y = 0; y < rows && columns > 0; ++y) {
    std::memcpy(resized->Row(y), surface_->Row(y), columns);
  }
  ReplaceSurface(std::move(resized));
  Changed();
}

void TBitmap::Changed() noexcept {
  if (holder_ != nullptr) holder_->Changed();
}

void TBitmap::ReplaceSurface(std::unique_ptr<Dib8> surface) noexcept {
  // The context holds a plain pointer to the old surface, so it goes before that surface is
  // destroyed; the next Handle() call makes a new one.
  canvas_.FreeHandle();
  surface_ = std::move(surface);
}

std::uint8_t* TBitmap::ScanLine(int row) {
  std::uint8_t* address = surface_->Row(row);
  if (address == nullptr) throw EInvalidGraphicOperation("Scan line index out of range");
  return address;
}

void TPicture::FirstUnseenChange() noexcept {
  // Set before the observer is told, so a change made during the call finds the mark set and does
  // not recurse.
  unseen_change_ = true;
  if (observer_ == nullptr) return;
  telling_observer_ = true;
  observer_->PictureChanged(*this);
  telling_observer_ = false;
}

TPicture::~TPicture() {
  if (bitmap_) bitmap_->holder_ = nullptr;
}

TBitmap* TPicture::Bitmap() {
  if (!bitmap_) {
    bitmap_ = std::make_unique<TBitmap>();
    // Attached before anyone is told, so later changes to the bitmap reach this picture; making
    // the bitmap itself counts as a change.
    bitmap_->holder_ = this;
    Changed();
  }
  return bitmap_.get();
}

}  // namespace platform
