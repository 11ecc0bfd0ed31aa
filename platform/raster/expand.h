// Expansion of 8-bit table indices into 32-bit pixels through a 256-entry lookup: the step
// between an indexed bitmap and a true-colour screen, once per repaint for every pixel.
//
// Terms: a lookup holds the 32-bit value of each of the 256 indices as the screen stores it
// (its channel positions, host byte order). Rows on both sides are given by their first byte and
// the distance in bytes from one row to the next (the stride); only the first `width` entries
// of a row are read or written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/api.h"

namespace platform {

class RGB_PLATFORM_API PixelLookup {
 public:
  PixelLookup() noexcept { Assign({}); }
  explicit PixelLookup(const std::array<std::uint32_t, 256>& values) noexcept { Assign(values); }

  void Assign(const std::array<std::uint32_t, 256>& values) noexcept;
  const std::array<std::uint32_t, 256>& Values() const noexcept { return values_; }

 private:
  friend struct ExpandKernels;
  std::array<std::uint32_t, 256> values_;
  // Byte k of every value, by index: what the vector kernel looks up 64 indices at a time.
  alignas(64) std::uint8_t planes_[4][256];
  bool byte3_constant_ = false;  // every value's last byte the same
};

// The ways to expand, from the plainest to the fastest. Every kernel writes exactly the same
// pixels; which ones this processor can run is asked at run time.
enum class ExpandKernel {
  kPortable,    // one lookup per index, four indices per load
  kAvx512Vbmi,  // 64 indices per step, byte lookups with VPERMI2B (AVX-512 VBMI)
};

RGB_PLATFORM_API bool KernelRunsHere(ExpandKernel kernel) noexcept;
// The fastest kernel this processor runs.
RGB_PLATFORM_API ExpandKernel BestExpandKernel() noexcept;

// Writes lookup[index] for the first `width` indices of each of `height` rows, with the best
// kernel. `indices` and `pixels` must not overlap.
RGB_PLATFORM_API void ExpandRows(const PixelLookup& lookup, const std::uint8_t* indices,
                                 std::ptrdiff_t index_stride, std::uint32_t* pixels,
                                 std::ptrdiff_t pixel_stride, int width, int height) noexcept;
// The same with a chosen kernel, which must run here (tests and benchmarks compare them).
RGB_PLATFORM_API void ExpandRowsWith(ExpandKernel kernel, const PixelLookup& lookup,
                                     const std::uint8_t* indices, std::ptrdiff_t index_stride,
                                     std::uint32_t* pixels, std::ptrdiff_t pixel_stride, int width,
                                     int height) noexcept;

}  // namespace platform
