/*
 * Allocates the pixel storage of 8-bit bitmaps and keeps the nearest-colour cache in step with the
 * colour table. A table write through SetTableEntries takes a new generation and empties the
 * cache, so no answer found in the old table survives.
 */
#include "platform/raster/dib.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <new>

#include "platform/raster/nearest_color.h"
#include "platform/system/last_error.h"
#include "platform/system/prefault.h"

namespace platform {
namespace {

std::uint64_t NextTableGeneration() noexcept {
  static std::atomic<std::uint64_t> counter{0};
  // The atomic increment gives bitmaps made on different threads distinct numbers; the first is 1.
  return ++counter;
}

}  // namespace

std::unique_ptr<Dib8> Dib8::Create(int width, int height, const ColorTable& table,
                                   std::uint8_t fill) {
  if (width < 0 || height < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The one place where the size of the pixel storage is computed, so the one overflow check.
  const std::size_t stride = (static_cast<std::size_t>(width) + 3) & ~std::size_t{3};
  const std::size_t rows = static_cast<std::size_t>(height);
  // Divides instead of multiplying, so the test itself cannot overflow; zero rows are let through
  // first to avoid dividing by zero. The limit is that of ptrdiff_t because Row computes signed
  // offsets.
  if (rows != 0 &&
      stride > static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max()) / rows) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const std::size_t size = stride * rows;
  std::unique_ptr<std::uint8_t[]> bits(new (std::nothrow) std::uint8_t[size == 0 ? 1 : size]);
  if (!bits) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Written whole right away, and a large block comes fresh from the kernel.
  PrefaultForWriting(bits.get(), size);
  std::memset(bits.get(), fill, size);
  return std::unique_ptr<Dib8>(
      new Dib8(width, height, static_cast<std::ptrdiff_t>(stride), size, std::move(bits), table));
}

Dib8::Dib8(int width, int height, std::ptrdiff_t stride, std::size_t size_bytes,
           std::unique_ptr<std::uint8_t[]> bits, const ColorTable& table) noexcept
    : width_(width),
      height_(height),
      stride_(stride),
      bits_(std::move(bits)),
      size_bytes_(size_bytes),
      table_(table),
      table_generation_(NextTableGeneration()) {
  // The cache members have no initialiser, so they must be emptied before the first lookup reads
  // them.
  ClearCache();
}

int Dib8::SetTableEntries(int start, std::span<const RGBQUAD> colors) noexcept {
  if (start < 0 || start >= static_cast<int>(table_.size())) return 0;
  // With start 254, five colours are cut to the two that fit.
  const std::size_t count =
      std::min(colors.size(), table_.size() - static_cast<std::size_t>(start));
  std::copy_n(colors.begin(), count, table_.begin() + start);
  table_generation_ = NextTableGeneration();
  ClearCache();
  return static_cast<int>(count);
}

std::uint8_t Dib8::CachedNearestIndex(COLORREF key) noexcept {
  // One slot per hash value, and a clash overwrites it. Keys 0x0000FF and 0xFF0000 both land in
  // slot 63, so alternating them repeats the search, but the full key comparison keeps the answers
  // right.
  CacheEntry& entry = nearest_cache_[(key ^ (key >> 9) ^ (key >> 17)) & (kCacheSize - 1)];
  if (entry.color != key) entry = CacheEntry{key, NearestTableIndex(table_, key)};
  last_ = entry;
  return entry.index;
}

void Dib8::ClearCache() noexcept {
  last_ = CacheEntry{CLR_INVALID, 0};
  for (CacheEntry& entry : nearest_cache_) entry = CacheEntry{CLR_INVALID, 0};
}

}  // namespace platform
