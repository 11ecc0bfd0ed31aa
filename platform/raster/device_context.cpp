/*
 * Gives out handles for device contexts and palettes and turns them back into objects on each use.
 * Calls that take a device context find its bitmap through SurfaceOf, which sets the last error
 * for a bad handle, so they just return their own failure value. Pixel and table work is then done
 * by Dib8 or on its table. SetPixel tells no picture about the change; that is left to the caller,
 * as TCanvas::SetPixels does.
 */
#include "platform/raster/device_context.h"

#include <algorithm>

#include "platform/raster/color_table_write.h"
#include "platform/raster/halftone.h"
#include "platform/raster/handle_table.h"
#include "platform/system/last_error.h"

namespace platform {
namespace {

// Borrows the surface: deleting the context leaves the bitmap alone. CreateMemoryDC refuses null,
// so a null from SurfaceOf means a bad handle.
struct DeviceContext {
  Dib8* surface = nullptr;
};

// The graphics objects of the process, as the graphics API keeps them: every device context and
// palette made and not yet deleted. They live as long as the process; constant-initialised, so
// they exist before any caller and cost memory only for the slots that are used. Palettes hold
// their table in the slot, so there are fewer slots for them: 64 at a time.
struct GraphicsObjects {
  HandleTable<DeviceContext> device_contexts;
  HandleTable<ColorTable, 6> palettes;
};
constinit GraphicsObjects objects;

Dib8* SurfaceOf(HDC dc) {
  const DeviceContext* context = objects.device_contexts.Find(static_cast<std::uint32_t>(dc));
  if (context == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return context->surface;
}

}  // namespace

HDC CreateMemoryDC(Dib8* surface) {
  if (surface == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return HDC{};
  }
  const std::uint32_t handle = objects.device_contexts.Add(DeviceContext{surface});
  // Handle 0 stands for "none", so a full table yields HDC{} without a separate return.
  if (handle == 0) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return HDC{handle};
}

BOOL DeleteDC(HDC dc) {
  if (objects.device_contexts.Remove(static_cast<std::uint32_t>(dc))) return 1;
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
  // The check above keeps start below 256, so the unsigned subtraction cannot wrap. With start 250
  // and count 10, 256 - 250 leaves 6 entries to write.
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
  // Clamped as in SetDIBColorTable. A count of 0 returns 0 without touching the last error, so 0
  // alone does not prove failure.
  const UINT fitting = std::min<UINT>(count, static_cast<UINT>(surface->Table().size()) - start);
  std::copy_n(surface->Table().begin() + start, fitting, colors);
  return fitting;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  Dib8* surface = SurfaceOf(dc);
  // Also meets the precondition of StoreIndex, which merely asserts it. A clipped pixel leaves the
  // last error alone, while a bad handle has set it in SurfaceOf.
  if (surface == nullptr || !surface->Contains(x, y)) return CLR_INVALID;
  const std::uint8_t index = surface->NearestIndex(color);
  surface->StoreIndex(x, y, index);
  return ToColorRef(surface->Table()[index]);
}

COLORREF GetPixel(HDC dc, int x, int y) {
  const Dib8* surface = SurfaceOf(dc);
  if (surface == nullptr) return CLR_INVALID;
  const std::uint8_t* row = surface->Row(y);
  // Row has already checked y. The unsigned cast checks both ends of x at once: -1 becomes
  // 4294967295, which is not below any width.
  if (row == nullptr || static_cast<unsigned>(x) >= static_cast<unsigned>(surface->Width())) {
    return CLR_INVALID;
  }
  return ToColorRef(surface->Table()[row[x]]);
}

HPALETTE CreateHalftonePalette(HDC dc) {
  // The context is only validated; the palette's colours do not depend on it.
  if (dc != HDC{} && SurfaceOf(dc) == nullptr) return HPALETTE{};
  const std::uint32_t handle = objects.palettes.Add(HalftoneColorTable());
  if (handle == 0) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return HPALETTE{handle};
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
  const ColorTable* table = objects.palettes.Find(static_cast<std::uint32_t>(palette));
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
    // Palette entries run red first and table entries blue first, so fields are copied by name
    // rather than as raw bytes.
    entries[i] = PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
  }
  return fitting;
}

BOOL DeleteObject(HPALETTE palette) {
  if (objects.palettes.Remove(static_cast<std::uint32_t>(palette))) return 1;
  SetLastError(ERROR_INVALID_HANDLE);
  return 0;
}
}  // namespace platform
