/*
 * Stores palette pixels through a process-wide table that maps a canvas's handle to its surface.
 * SetPixel makes the handle on first use and looks it up on every call. Slots borrow surfaces, so
 * DeleteHandle must run before a surface goes away.
 */
#include "benchmarks/call_floor/call_floor.h"

#include "platform/raster/nearest_color.h"
#include "platform/system/exception.h"
#include "platform/system/last_error.h"

namespace rgb_benchmarks::call_floor {
namespace {

constexpr std::uint32_t kSlotBits = 12;
constexpr std::uint32_t kSlotMask = (1u << kSlotBits) - 1;

struct Slot {
  std::uint32_t handle = 0;  // the live handle; 0 while free
  Surface* surface = nullptr;
};

// The floor's device contexts, for as long as the process runs.
struct HandleTable {
  Slot slots[kSlotMask + 1];
  std::uint32_t used = 0;
};
constinit HandleTable table;

}  // namespace

std::uint32_t MakeHandle(Surface& surface) {
  const std::uint32_t slot = table.used++ & kSlotMask;
  // Bit 12 keeps a handle from being 0, the mark for none: slot 5 gives 4096 + 5 = 4101.
  table.slots[slot] = Slot{(1u << kSlotBits) | slot, &surface};
  return table.slots[slot].handle;
}

void DeleteHandle(std::uint32_t handle) {
  Slot& slot = table.slots[handle & kSlotMask];
  // Handle 0 reaches slot 0 but equals no live handle, so deleting it changes nothing.
  if (slot.handle == handle) slot = Slot{};
}

Canvas* ImageCanvas(Image& image) {
  if (image.bitmap == nullptr) {
    throw platform::EInvalidOperation("Can only modify an image if it contains a bitmap");
  }
  return &image.bitmap->canvas;
}

void SetPixel(Canvas& canvas, int x, int y, platform::TColor color) {
  // The mask keeps rgb from equalling CLR_INVALID, so a new surface's first pixel runs the search.
  const platform::COLORREF rgb = platform::ColorToRGB(color) & 0x00FFFFFF;
  if (canvas.handle == 0) canvas.handle = MakeHandle(*canvas.surface);
  const Slot& slot = table.slots[canvas.handle & kSlotMask];
  if (slot.handle != canvas.handle) {
    platform::SetLastError(platform::ERROR_INVALID_HANDLE);
  } else {
    Surface& surface = *slot.surface;
    // As unsigned, -1 becomes 4294967295, so one comparison rejects both ends.
    if (static_cast<unsigned>(x) < static_cast<unsigned>(surface.width) &&
        static_cast<unsigned>(y) < static_cast<unsigned>(surface.height)) {
      if (rgb != surface.last_color) {
        surface.last_index = platform::NearestTableIndex(*surface.table, rgb);
        surface.last_color = rgb;
      }
      surface.bits[y * surface.stride + x] = surface.last_index;
    }
  }
  Picture& picture = *canvas.picture;
  // Until the caller clears the mark, later pixels skip the callback.
  if (!picture.unseen_change) {
    picture.unseen_change = true;
    picture.first_change(picture);
  }
}

}  // namespace rgb_benchmarks::call_floor
