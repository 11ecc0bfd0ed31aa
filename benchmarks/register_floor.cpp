/*
 * Fills an image pixel by pixel, with a fast store guarded by checks on a snapshot of the canvas,
 * handle slot and surface. When a check fails, one pixel takes the full path, which may make the
 * handle, remember the colour or set the change mark, and the snapshot is taken again. Handles
 * resolve through one slot table shared by both paths, so a surface must outlive its live handle.
 */
#include "benchmarks/register_floor.h"

#include "platform/raster/nearest_color.h"
#include "platform/system/exception.h"
#include "platform/system/last_error.h"

namespace rgb_benchmarks::register_floor {
namespace {

constexpr std::uint32_t kSlotBits = 12;
constexpr std::uint32_t kSlotMask = (1u << kSlotBits) - 1;

struct Slot {
  std::uint32_t handle = 0;  // the live handle; 0 while free
  Surface* surface = nullptr;
};
Slot slots[kSlotMask + 1];
std::uint32_t slots_used = 0;

// One pixel the whole way, every value read from memory: what a pixel set does when one of
// the fast path's checks fails.
[[gnu::noinline, gnu::cold]] void SlowPixel(Image& image, int x, int y, platform::TColor color) {
  Canvas* const canvas = image.canvas;
  if (canvas == nullptr) {
    throw platform::EInvalidOperation("Can only modify an image if it contains a bitmap");
  }
  // Only a zero handle is replaced; a stale one stays and fails the slot check below.
  if (canvas->handle == 0) canvas->handle = MakeHandle(*canvas->surface);
  const platform::COLORREF rgb = platform::ColorToRGB(color) & 0x00FFFFFF;
  const Slot& slot = slots[canvas->handle & kSlotMask];
  if (slot.handle != canvas->handle) {
    platform::SetLastError(platform::ERROR_INVALID_HANDLE);
  } else {
    Surface& surface = *slot.surface;
    // The unsigned casts turn a negative coordinate into a huge value, so one comparison per axis
    // covers both ends.
    if (static_cast<unsigned>(x) < static_cast<unsigned>(surface.width) &&
        static_cast<unsigned>(y) < static_cast<unsigned>(surface.height)) {
      // CLR_INVALID has bits above the 24-bit mask, so a surface with nothing remembered cannot
      // match and looks its colour up.
      if (rgb != surface.last_color) {
        surface.last_index = platform::NearestTableIndex(*surface.table, rgb);
        surface.last_color = rgb;
      }
      surface.bits[y * surface.stride + x] = surface.last_index;
    }
  }
  // Reached even when no byte was stored, for a stale handle or a pixel outside the surface. The
  // mark is set before the call, so a callback that clears it has the last word.
  if (!image.unseen_change) {
    image.unseen_change = true;
    image.first_change(image);
  }
}

// What the fast path checks against, read once and held in registers. Missing pieces give
// values that fail the checks (no canvas, handle 0, an empty surface).
struct Held {
  const Canvas* canvas = nullptr;
  std::uint32_t handle = 0;
  std::uint32_t live_handle = 0;
  std::uint8_t* bits = nullptr;
  std::ptrdiff_t stride = 0;
  unsigned width = 0;
  unsigned height = 0;
  platform::COLORREF last_color = platform::CLR_INVALID;
  std::uint8_t last_index = 0;
  bool unseen_change = false;
};

Held Hold(const Image& image) {
  Held held;
  held.canvas = image.canvas;
  held.unseen_change = image.unseen_change;
  if (held.canvas == nullptr) return held;
  held.handle = held.canvas->handle;
  const Slot& slot = slots[held.handle & kSlotMask];
  held.live_handle = slot.handle;
  // Handle 0 needs its own test: it masks to slot 0, and while that slot is free its handle is
  // also 0, with a null surface.
  if (held.handle == 0 || held.live_handle != held.handle) return held;
  const Surface& surface = *slot.surface;
  held.bits = surface.bits;
  held.stride = surface.stride;
  held.width = static_cast<unsigned>(surface.width);
  held.height = static_cast<unsigned>(surface.height);
  held.last_color = surface.last_color;
  held.last_index = surface.last_index;
  return held;
}

}  // namespace

std::uint32_t MakeHandle(Surface& surface) {
  const std::uint32_t slot = slots_used++ & kSlotMask;
  // The bit above the mask keeps handles nonzero: slot 0 gives 4096 and slot 5 gives 4101, which
  // masks back to 5.
  slots[slot] = Slot{(1u << kSlotBits) | slot, &surface};
  return slots[slot].handle;
}

void DeleteHandle(std::uint32_t handle) {
  Slot& slot = slots[handle & kSlotMask];
  if (slot.handle == handle) slot = Slot{};
}

// noipa: like the program's fill, it knows nothing of the objects it is given.
[[gnu::noipa]] void Fill(Image& image, platform::TColor color) {
  const platform::COLORREF rgb = static_cast<platform::COLORREF>(color) & 0x00FFFFFF;
  const int height = image.height;
  for (int y = 0; y < height; ++y) {
    const int width = image.width;
    int x = 0;
    while (x < width) {
      const Held held = Hold(image);
      for (; x < width; ++x) {
        // A negative colour is resolved by ColorToRGB in SlowPixel, so its masked bits here must
        // not be matched against the remembered colour.
        if (held.canvas == nullptr || held.handle == 0 || held.live_handle != held.handle ||
            color < 0 || static_cast<unsigned>(x) >= held.width ||
            static_cast<unsigned>(y) >= held.height || rgb != held.last_color ||
            !held.unseen_change) [[unlikely]] {
          break;
        }
        held.bits[y * held.stride + x] = held.last_index;
      }
      // Steps past the pixel just set, then Hold rereads. In a fresh three-pixel row, x = 0 goes
      // slow and 1 and 2 can go fast.
      if (x < width) SlowPixel(image, x++, y, color);
    }
  }
}

}  // namespace rgb_benchmarks::register_floor
