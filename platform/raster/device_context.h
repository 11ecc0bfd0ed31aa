// The graphics API over 8-bit bitmaps: device contexts and palettes as handles, and the
// return-code calls on them. A call given an unknown, deleted or stale handle fails with
// ERROR_INVALID_HANDLE in the last error.
//
// Handles belong to the UI thread that made them; the handle tables are not locked.
#pragma once

#include <cstdint>

#include "platform/raster/color_ref.h"
#include "platform/raster/dib.h"
#include "platform/raster/handle_table.h"
#include "platform/system/types.h"

namespace platform {

struct PALETTEENTRY {
  std::uint8_t peRed;
  std::uint8_t peGreen;
  std::uint8_t peBlue;
  std::uint8_t peFlags;
};

// A memory device context drawing on `surface`, which must outlive it. Returns HDC{} and sets
// ERROR_NOT_ENOUGH_MEMORY when no handle is left, ERROR_INVALID_PARAMETER for a null surface.
HDC CreateMemoryDC(Dib8* surface);
BOOL DeleteDC(HDC dc);

// Writes `count` entries from `colors` into the table of the bitmap on `dc`, from entry
// `start` on, clamped to the table's 256 entries. Returns the number written; 0 on failure
// with the last error set (bad handle; null `colors` or `start` past the table:
// ERROR_INVALID_PARAMETER).
UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors);
UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors);

// Sets pixel (x, y) of the bitmap on `dc` to the table entry nearest to `color`
// (NearestTableIndex) and returns the colour actually stored. Returns CLR_INVALID for a pixel
// outside the bitmap (clipped, last error unchanged) or a bad handle (last error set).
// Defined below, inline: it is called once per pixel.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);

// A palette holding the halftone table (HalftoneColorTable). `dc` may be HDC{}; any other
// handle is checked like every handle. HPALETTE{} on failure, with the last error set.
HPALETTE CreateHalftonePalette(HDC dc);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
BOOL DeleteObject(HPALETTE palette);

namespace detail {

struct DeviceContext {
  // Never null: a free slot points at Dib8::NoPixels(), which has no rows.
  Dib8* surface = Dib8::NoPixels();
};

// Every device context of the process. It is in the header only so that SetPixel inlines into
// its caller; everything else goes through the calls above.
extern constinit HandleTable<DeviceContext> device_contexts;

// A pixel set with nothing unusual about it: the handle is live, row y exists and the colour's
// nearest entry is the remembered one. Every value is read before anything is decided and the
// checks are combined without a branch, so that a loop of pixel sets has exactly one branch to
// its slow path; the compiler can then tell that nothing on the fast path changes what the
// checks read, and keep it in registers from the second pixel on.
struct ReadyPixel {
  bool ready;
  PixelIndex* bits;  // of the surface; row y starts at bits + row_offset
  std::ptrdiff_t row_offset;
  unsigned width;
  PixelIndex index;  // the nearest entry of the colour
  const Dib8* surface;
};

inline ReadyPixel ReadyToSet(HDC dc, int y, COLORREF color) noexcept {
  const std::uint32_t handle = static_cast<std::uint32_t>(dc);
  Dib8& surface = *device_contexts.Slot(handle).surface;
  const bool ready = device_contexts.IsLive(handle) &
                     (static_cast<unsigned>(y) < static_cast<unsigned>(surface.Height())) &
                     surface.RemembersNearest(color);
  return {ready,
          surface.PixelBits(),
          y * surface.Stride(),
          static_cast<unsigned>(surface.Width()),
          surface.LastNearestIndex(),
          &surface};
}

// Stores a ready pixel; CLR_INVALID when x is outside the row.
inline COLORREF Store(const ReadyPixel& pixel, int x) noexcept {
  if (static_cast<unsigned>(x) >= pixel.width) return CLR_INVALID;
  pixel.bits[pixel.row_offset + x] = pixel.index;
  return ToColorRef(pixel.surface->Table()[static_cast<std::uint8_t>(pixel.index)]);
}

// SetPixel when the pixel is not ready: the handle checked (ERROR_INVALID_HANDLE), the pixel
// clipped, the nearest entry searched for. Out of line and cold, off the per-pixel path.
[[gnu::cold, gnu::noinline]] COLORREF SetPixelTheLongWay(HDC dc, int x, int y,
                                                         COLORREF color) noexcept;

}  // namespace detail

inline COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  const detail::ReadyPixel pixel = detail::ReadyToSet(dc, y, color);
  if (!pixel.ready) [[unlikely]]
    return detail::SetPixelTheLongWay(dc, x, y, color);
  return detail::Store(pixel, x);
}

}  // namespace platform
