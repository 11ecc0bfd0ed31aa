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

// A palette holding the halftone table (HalftoneColorTable). `dc` may be HDC{}; a non-null
// handle must be valid. HPALETTE{} on failure, with the last error set.
HPALETTE CreateHalftonePalette(HDC dc);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
BOOL DeleteObject(HPALETTE palette);

namespace detail {

struct DeviceContext {
  Dib8* surface = nullptr;
};

// Every device context of the process. It is in the header only so that SetPixel inlines into
// its caller; everything else goes through the calls above.
extern constinit HandleTable<DeviceContext> device_contexts;

// The bad-handle path of SetPixel, out of line: sets ERROR_INVALID_HANDLE, returns CLR_INVALID.
COLORREF RefuseHandle() noexcept;

}  // namespace detail

inline COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  const detail::DeviceContext* context =
      detail::device_contexts.Find(static_cast<std::uint32_t>(dc));
  if (context == nullptr) return detail::RefuseHandle();
  Dib8& surface = *context->surface;
  if (!surface.Contains(x, y)) return CLR_INVALID;
  const PixelIndex index = surface.NearestPixelIndex(color);
  surface.StoreIndex(x, y, index);
  return ToColorRef(surface.Table()[static_cast<std::uint8_t>(index)]);
}

}  // namespace platform
