// An 8-bit device-independent bitmap: one byte per pixel, each byte an index into the
// bitmap's own 256-entry colour table.
//
// Terms: rows are stored top-down and row 0 is the top row; every row is `Stride()` bytes, the
// width rounded up to a multiple of four, and the bytes past the width only pad the row. The
// table has a generation that changes whenever an entry is written, so colour caches and the
// painter's lookup can tell a stale table by comparing one number. It says nothing about the
// pixels: changes to those are reported by the graphics layer above (TPicture::Changed).
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/api.h"
#include "platform/raster/color_ref.h"

namespace platform {

class RGB_PLATFORM_API Dib8 {
 public:
  // A width × height bitmap with every byte (padding included) set to `fill`. Returns nullptr
  // and sets the last error when a side is negative (ERROR_INVALID_PARAMETER) or the pixel
  // storage cannot be had (ERROR_NOT_ENOUGH_MEMORY). A side of 0 gives a bitmap without pixels.
  static std::unique_ptr<Dib8> Create(int width, int height, const ColorTable& table,
                                      std::uint8_t fill);

  Dib8(const Dib8&) = delete;
  Dib8& operator=(const Dib8&) = delete;

  int Width() const noexcept { return width_; }
  int Height() const noexcept { return height_; }
  std::ptrdiff_t Stride() const noexcept { return stride_; }

  // The first byte of row `y`, or nullptr when `y` is outside 0..Height()-1.
  std::uint8_t* Row(int y) noexcept {
    return static_cast<unsigned>(y) < static_cast<unsigned>(height_) ? Bytes() + y * stride_
                                                                     : nullptr;
  }
  const std::uint8_t* Row(int y) const noexcept { return const_cast<Dib8*>(this)->Row(y); }

  // All rows, padding included, Stride() × Height() bytes.
  std::span<std::uint8_t> Bits() noexcept { return {Bytes(), size_bytes_}; }
  std::span<const std::uint8_t> Bits() const noexcept { return const_cast<Dib8*>(this)->Bits(); }

  // Whether (x, y) is a pixel of the bitmap: one unsigned compare a side.
  bool Contains(int x, int y) const noexcept {
    return static_cast<unsigned>(x) < static_cast<unsigned>(width_) &&
           static_cast<unsigned>(y) < static_cast<unsigned>(height_);
  }
  // Stores `index` at (x, y), which must be inside (Contains).
  void StoreIndex(int x, int y, std::uint8_t index) noexcept {
    assert(Contains(x, y));
    bits_[y * stride_ + x] = index;
  }

  const ColorTable& Table() const noexcept { return table_; }
  // Unique across all bitmaps of the process: equal generations mean the same table state of
  // the same bitmap.
  std::uint64_t TableGeneration() const noexcept { return table_generation_; }

  // Writes `colors` into the table from entry `start` on, as many as fit below 256, and returns
  // how many were written (0 when `start` is 256 or more).
  int SetTableEntries(int start, std::span<const RGBQUAD> colors) noexcept;

  // NearestTableIndex(Table(), color), remembered per table generation: the answer is always
  // the exact one, repeated colours just skip the search. A fill repeats one colour, so the
  // last answer is checked first, inline; recent ones are in a small table behind it.
  std::uint8_t NearestIndex(COLORREF color) noexcept {
    const COLORREF key = color & 0x00FFFFFF;
    if (key == last_.color) [[likely]]
      return last_.index;
    return CachedNearestIndex(key);
  }
  // The colour NearestIndex answered last (masked; CLR_INVALID when none since the table was
  // created or written) and its answer.
  COLORREF LastNearestColor() const noexcept { return last_.color; }
  std::uint8_t LastNearestIndex() const noexcept { return last_.index; }

 private:
  Dib8(int width, int height, std::ptrdiff_t stride, std::size_t size_bytes,
       std::unique_ptr<std::uint8_t[]> bits, const ColorTable& table) noexcept;

  struct CacheEntry {
    COLORREF color;  // CLR_INVALID marks an empty entry: no masked colour equals it.
    std::uint8_t index;
  };
  static constexpr std::size_t kCacheSize = 64;

  std::uint8_t* Bytes() noexcept { return bits_.get(); }
  std::uint8_t CachedNearestIndex(COLORREF key) noexcept;
  void ClearCache() noexcept;

  // What every pixel set reads comes first, in one cache line.
  int width_;
  int height_;
  std::ptrdiff_t stride_;
  std::unique_ptr<std::uint8_t[]> bits_;
  CacheEntry last_;
  std::size_t size_bytes_;
  ColorTable table_;
  std::uint64_t table_generation_;
  CacheEntry nearest_cache_[kCacheSize];
};

}  // namespace platform
