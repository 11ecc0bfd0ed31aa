// The graphics API over 8-bit bitmaps: device contexts and palettes as handles, and the
// return-code calls on them. A call given an unknown, deleted or stale handle fails with
// ERROR_INVALID_HANDLE in the last error.
//
// Handles belong to the UI thread that made them; the handle tables are not locked.
#pragma once

#include <cstdint>

#include "platform/api.h"
#include "platform/raster/color_ref.h"
#include "platform/raster/dib.h"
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
RGB_PLATFORM_API HDC CreateMemoryDC(Dib8* surface);
RGB_PLATFORM_API BOOL DeleteDC(HDC dc);

// Writes `count` entries from `colors` into the table of the bitmap on `dc`, from entry
// `start` on, clamped to the table's 256 entries. Returns the number written; 0 on failure
// with the last error set (bad handle; null `colors` or `start` past the table:
// ERROR_INVALID_PARAMETER).
RGB_PLATFORM_API UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors);
RGB_PLATFORM_API UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors);

// Sets pixel (x, y) of the bitmap on `dc` to the table entry nearest to `color`
// (NearestTableIndex) and returns the colour actually stored. Returns CLR_INVALID for a pixel
// outside the bitmap (clipped, last error unchanged) or a bad handle (last error set).
RGB_PLATFORM_API COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
RGB_PLATFORM_API COLORREF GetPixel(HDC dc, int x, int y);

// A palette holding the halftone table (HalftoneColorTable). `dc` may be HDC{}; any other
// handle is checked like every handle. HPALETTE{} on failure, with the last error set.
RGB_PLATFORM_API HPALETTE CreateHalftonePalette(HDC dc);
RGB_PLATFORM_API UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count,
                                        PALETTEENTRY* entries);
RGB_PLATFORM_API BOOL DeleteObject(HPALETTE palette);

}  // namespace platform
