/*
 * Resolves handles to bitmaps or palette tables, checks arguments, and reports failure through the
 * return value and the last error. The context calls share one lookup that sets the error itself,
 * so on null they just return their own failure value. Colour table writes go on to the bitmap,
 * and pixel sets come here when the inline path finds the pixel not ready.
 */
#include "platform/raster/device_context.h"

#include <algorithm>

#include "platform/raster/color_table_write.h"
#include "platform/raster/halftone.h"
#include "platform/system/last_error.h"

namespace platform {
namespace {

// Palettes hold their table in the slot, so there are fewer slots: 64 at a time.
using PaletteTable = HandleTable<ColorTable, 6>;
// Constant-initialised, so it is usable even while other static objects are still being
// constructed.
constinit PaletteTable palettes;

PaletteTable& Palettes() { return palettes; }

Dib8* SurfaceOf(HDC dc) {
  const detail::DeviceContext* context =
      detail::device_contexts.Find(static_cast<std::uint32_t>(dc));
  if (context == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return context->surface;
}

}  // namespace

namespace detail {

constinit HandleTable<DeviceContext> device_contexts;

// The nearest-entry search also makes this colour the bitmap's remembered one, so the next set of
// the same colour on a valid row takes the inline path.
COLORREF SetPixelTheLongWay(HDC dc, int x, int y, COLORREF color) noexcept {
  Dib8* surface = SurfaceOf(dc);
  if (surface == nullptr) return CLR_INVALID;
  // Clipping comes before the search, so a pixel outside leaves the remembered colour as it was.
  if (!surface->Contains(x, y)) return CLR_INVALID;
  const PixelIndex index = surface->NearestPixelIndex(color);
  surface->StoreIndex(x, y, index);
  return ToColorRef(surface->Table()[static_cast<std::uint8_t>(index)]);
}

}  // namespace detail

HDC CreateMemoryDC(Dib8* surface) {
  if (surface == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return HDC{};
  }
  const std::uint32_t handle = detail::device_contexts.Add(detail::DeviceContext{surface});
  // Handle 0 stands for failure, which is why the return below needs no branch: HDC{0} equals
  // HDC{}.
  if (handle == 0) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return HDC{handle};
}

BOOL DeleteDC(HDC dc) {
  if (detail::device_contexts.Remove(static_cast<std::uint32_t>(dc))) return 1;
  SetLastError(ERROR_INVALID_HANDLE);
  return 0;
}

UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors) {
  Dib8* surface = SurfaceOf(dc);
  if (surface == nullptr) return 0;
  if (colors == nullptr || start >= surface->Table().size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The check above keeps `start` below 256, so the subtraction cannot wrap. With start 250 and
  // count 10, six entries fit. A count of 0 returns 0 without setting the last error.
  const UINT fitting = std::min<UINT>(count, static_cast<UINT>(surface->Table().size()) - start);
  return detail::WriteColorTable(*surface, start, {colors, static_cast<std::size_t>(fitting)});
}

UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors) {
  const Dib8* surface = SurfaceOf(dc);
  if (surface == nullptr) return 0;
  if (colors == nullptr || start >= surface->Table().size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const UINT fitting = std::min<UINT>(count, static_cast<UINT>(surface->Table().size()) - start);
  // `colors` needs room for the clamped number of entries, which may be less than `count`.
  std::copy_n(surface->Table().begin() + start, fitting, colors);
  return fitting;
}

COLORREF GetPixel(HDC dc, int x, int y) {
  const Dib8* surface = SurfaceOf(dc);
  if (surface == nullptr) return CLR_INVALID;
  const std::uint8_t* row = surface->Row(y);
  // As unsigned, an x of -1 becomes 4294967295 and fails the same compare as one past the width,
  // which also keeps padding bytes from being read as pixels.
  if (row == nullptr || static_cast<unsigned>(x) >= static_cast<unsigned>(surface->Width())) {
    return CLR_INVALID;
  }
  return ToColorRef(surface->Table()[row[x]]);
}

HPALETTE CreateHalftonePalette(HDC dc) {
  // The context is only validated; the palette's colours do not depend on it.
  if (dc != HDC{} && SurfaceOf(dc) == nullptr) return HPALETTE{};
  const std::uint32_t handle = Palettes().Add(HalftoneColorTable());
  if (handle == 0) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return HPALETTE{handle};
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
  const ColorTable* table = Palettes().Find(static_cast<std::uint32_t>(palette));
  if (table == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (entries == nullptr || start >= table->size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const UINT fitting = std::min<UINT>(count, static_cast<UINT>(table->size()) - start);
  for (UINT i = 0; i < fitting; ++i) {
    const RGBQUAD& q = (*table)[start + i];
    // Table entries are stored blue first and palette entries red first, so the fields are copied
    // by name rather than as raw bytes.
    entries[i] = PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
  }
  return fitting;
}

BOOL DeleteObject(HPALETTE palette) {
  if (Palettes().Remove(static_cast<std::uint32_t>(palette))) return 1;
  SetLastError(ERROR_INVALID_HANDLE);
  return 0;
}
}  // namespace platform
