/*
 * Implements GDI-style drawing calls on 8-bit surfaces, with device contexts and palettes kept
 * behind numeric handles. A call first resolves its handle through one of two tables, then checks
 * its other arguments, and only then touches the surface or palette. Failures return 0, an empty
 * handle or CLR_INVALID, and a dead handle also leaves ERROR_INVALID_HANDLE in the last error. The
 * tables are shared by all threads and take no lock, while the last error is per thread. A
 * test-controlled fault can make colour table writes fail.
 */
#include "platform/raster/gdi.h"

#include <algorithm>
#include <vector>

#include "platform/raster/fault_injection.h"
#include "platform/raster/halftone.h"
#include "platform/system/last_error.h"

namespace platform {
namespace {

// A handle is (generation << kSlotBits) | slot. Deleting an object bumps its slot's
// generation, so an old handle to a reused slot is told apart by one compare.
constexpr std::uint32_t kSlotBits = 12;
constexpr std::uint32_t kMaxSlots = 1u << kSlotBits;
constexpr std::uint32_t kSlotMask = kMaxSlots - 1;
// Twelve slot bits leave 20 for the generation, so it runs from 1 to 1,048,575 before it wraps.
constexpr std::uint32_t kGenerationLimit = 1u << (32 - kSlotBits);

template <typename Object>
class HandleTable {
 public:
  // Returns 0 when every slot is taken.
  std::uint32_t Add(Object object) {
    std::uint32_t slot;
    // Freed slots are reused first, the latest freed before the others, so the vector grows only
    // when none is free.
    if (!free_.empty()) {
      slot = free_.back();
      free_.pop_back();
    } else if (slots_.size() < kMaxSlots) {
      slot = static_cast<std::uint32_t>(slots_.size());
      slots_.push_back(Slot{});
    } else {
      return 0;
    }
    slots_[slot].object = std::move(object);
    slots_[slot].live = true;
    // The first object gets slot 0 and generation 1, hence handle 4096; after its removal the
    // slot's next handle is 8192.
    return (slots_[slot].generation << kSlotBits) | slot;
  }

  // The result points into slots_, so it must not be kept across an Add, which may reallocate the
  // vector.
  Object* Find(std::uint32_t handle) {
    const std::uint32_t slot = handle & kSlotMask;
    if (slot >= slots_.size()) return nullptr;
    Slot& entry = slots_[slot];
    // The live flag is needed besides the generation: a free slot already carries the generation
    // its next handle will have.
    if (!entry.live || entry.generation != handle >> kSlotBits) return nullptr;
    return &entry.object;
  }

  bool Remove(std::uint32_t handle) {
    if (Find(handle) == nullptr) return false;
    const std::uint32_t slot = handle & kSlotMask;
    Slot& entry = slots_[slot];
    entry.live = false;
    // Resetting to a default object releases what the old one held now, not when the slot is
    // reused.
    entry.object = Object{};
    // Generation 0 is never handed out, so no handle has the value 0.
    entry.generation = entry.generation + 1 == kGenerationLimit ? 1 : entry.generation + 1;
    free_.push_back(slot);
    return true;
  }

 private:
  struct Slot {
    Object object{};
    std::uint32_t generation = 1;
    bool live = false;
  };
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
};

// Borrows the surface: deleting the context leaves it alone, so the surface must outlive the
// context.
struct DeviceContext {
  Dib8* surface = nullptr;
};

HandleTable<DeviceContext>& DeviceContexts() {
  static HandleTable<DeviceContext> table;
  return table;
}

// Separate from the context table, so a palette and a context can have the same handle value; only
// the handle types tell them apart.
HandleTable<ColorTable>& Palettes() {
  static HandleTable<ColorTable> table;
  return table;
}

std::optional<DWORD> color_table_write_fault;

// A null result means a dead handle, since CreateMemoryDC refuses null surfaces; the last error is
// then already set for the caller.
Dib8* SurfaceOf(HDC dc) {
  DeviceContext* context = DeviceContexts().Find(static_cast<std::uint32_t>(dc));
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
  const std::uint32_t handle = DeviceContexts().Add(DeviceContext{surface});
  if (handle == 0) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return HDC{handle};
}

BOOL DeleteDC(HDC dc) {
  if (DeviceContexts().Remove(static_cast<std::uint32_t>(dc))) return 1;
  SetLastError(ERROR_INVALID_HANDLE);
  return 0;
}

Dib8* GetDCSurface(HDC dc) { return SurfaceOf(dc); }

UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors) {
  // Tested before the handle, so the injected code is reported even for an invalid dc.
  if (color_table_write_fault) {
    SetLastError(*color_table_write_fault);
    return 0;
  }
  Dib8* surface = SurfaceOf(dc);
  if (surface == nullptr) return 0;
  if (colors == nullptr || start >= surface->Table().size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Start is below the table size here, so the subtraction cannot wrap. With 256 entries, start
  // 250 and count 10 give 6.
  const UINT fitting = std::min<UINT>(count, static_cast<UINT>(surface->Table().size()) - start);
  return static_cast<UINT>(
      surface->SetTableEntries(static_cast<int>(start), {colors, static_cast<std::size_t>(fitting)}));
}

UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors) {
  const Dib8* surface = SurfaceOf(dc);
  if (surface == nullptr) return 0;
  if (colors == nullptr || start >= surface->Table().size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const UINT fitting = std::min<UINT>(count, static_cast<UINT>(surface->Table().size()) - start);
  std::copy_n(surface->Table().begin() + start, fitting, colors);
  return fitting;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  Dib8* surface = SurfaceOf(dc);
  if (surface == nullptr) return CLR_INVALID;
  std::uint8_t* row = surface->Row(y);
  // As unsigned, a negative x becomes huge (-1 is 4294967295), so one compare rejects both sides.
  if (row == nullptr || static_cast<unsigned>(x) >= static_cast<unsigned>(surface->Width())) {
    return CLR_INVALID;
  }
  const std::uint8_t index = surface->NearestIndex(color);
  row[x] = index;
  // Returns the table colour actually stored, which may differ from the one asked for.
  return ToColorRef(surface->Table()[index]);
}

COLORREF GetPixel(HDC dc, int x, int y) {
  const Dib8* surface = SurfaceOf(dc);
  if (surface == nullptr) return CLR_INVALID;
  const std::uint8_t* row = surface->Row(y);
  if (row == nullptr || static_cast<unsigned>(x) >= static_cast<unsigned>(surface->Width())) {
    return CLR_INVALID;
  }
  return ToColorRef(surface->Table()[row[x]]);
}

HPALETTE CreateHalftonePalette(HDC dc) {
  // A zero dc is accepted; any other must be live, though the palette does not depend on it.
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
    // RGBQUAD starts with blue and PALETTEENTRY with red, so the channels are copied by name.
    entries[i] = PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
  }
  return fitting;
}

BOOL DeleteObject(HPALETTE palette) {
  if (Palettes().Remove(static_cast<std::uint32_t>(palette))) return 1;
  SetLastError(ERROR_INVALID_HANDLE);
  return 0;
}

namespace testing {

void SetColorTableWriteFault(std::optional<DWORD> error_code) {
  color_table_write_fault = error_code;
}

}  // namespace testing
}  // namespace platform
