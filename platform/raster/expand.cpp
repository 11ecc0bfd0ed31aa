#include "platform/raster/expand.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <iterator>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define RGB_EXPAND_HAS_AVX512 1
#else
#define RGB_EXPAND_HAS_AVX512 0
#endif

namespace platform {
namespace {

// Where the i-th byte in memory order sits in four bytes loaded as one word.
constexpr int ByteShift(int i) {
  return std::endian::native == std::endian::little ? 8 * i : 24 - 8 * i;
}

std::uint8_t* ByteOffset(std::uint32_t* row, std::ptrdiff_t bytes) {
  return reinterpret_cast<std::uint8_t*>(row) + bytes;
}

#if RGB_EXPAND_HAS_AVX512
#define RGB_VBMI_TARGET gnu::target("avx512f,avx512bw,avx512vbmi")

// One byte of each of 64 pixels: entry `index` of a 256-byte plane given in four parts, the low
// seven bits choosing within a half and the top bit (`upper`) choosing the half.
[[RGB_VBMI_TARGET, gnu::always_inline]] inline __m512i PlaneBytes(__m512i index, __mmask64 upper,
                                                                  __m512i q0, __m512i q1,
                                                                  __m512i q2, __m512i q3) {
  return _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(q0, index, q1),
                                _mm512_permutex2var_epi8(q2, index, q3));
}

// The first `left` of sixteen lanes.
[[RGB_VBMI_TARGET, gnu::always_inline]] inline __mmask16 StoreMask(int left) {
  if (left >= 16) return 0xFFFF;
  return left <= 0 ? 0 : static_cast<__mmask16>((1u << left) - 1);
}
#endif

}  // namespace

struct ExpandKernels {
  static void Portable(const PixelLookup& lookup, const std::uint8_t* indices,
                       std::ptrdiff_t index_stride, std::uint32_t* pixels,
                       std::ptrdiff_t pixel_stride, int width, int height) noexcept {
    const std::uint32_t* values = lookup.values_.data();
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* from = indices + y * index_stride;
      auto* to = reinterpret_cast<std::uint32_t*>(ByteOffset(pixels, y * pixel_stride));
      // Four indices per load: the loop is bound by its loads, and this saves three in eight.
      int x = 0;
      for (; x + 4 <= width; x += 4) {
        std::uint32_t four;
        std::memcpy(&four, from + x, sizeof four);
        to[x] = values[(four >> ByteShift(0)) & 0xFF];
        to[x + 1] = values[(four >> ByteShift(1)) & 0xFF];
        to[x + 2] = values[(four >> ByteShift(2)) & 0xFF];
        to[x + 3] = values[(four >> ByteShift(3)) & 0xFF];
      }
      for (; x < width; ++x) to[x] = values[from[x]];
    }
  }

#if RGB_EXPAND_HAS_AVX512
  // 64 indices per step. Each byte of the 64 pixels comes from its own 256-byte plane of the
  // lookup: VPERMI2B looks up 128 entries of a plane by the low seven bits of every index, once
  // for the lower half and once for the upper half of the plane, and the top bit picks between
  // them. Interleaving the four planes bytewise, then wordwise, gives the 32-bit pixels; the
  // interleaves work within 128-bit lanes, so the indices are first put in the order that makes
  // the pixels come out in order. Row ends are loaded and stored under masks, so nothing past a
  // row is read or written. When the last byte of every value is the same (the unused top byte
  // of a 24-bit screen's pixels, on this host's byte order), that plane is a constant and its
  // lookups are left out.
  template <bool kByte3Constant>
  [[RGB_VBMI_TARGET]] static void Avx512Vbmi(const PixelLookup& lookup, const std::uint8_t* indices,
                                             std::ptrdiff_t index_stride, std::uint32_t* pixels,
                                             std::ptrdiff_t pixel_stride, int width,
                                             int height) noexcept {
    // Written out plane by plane, so all sixteen table parts stay in registers.
    const std::uint8_t(&t)[4][256] = lookup.planes_;
    const __m512i p00 = _mm512_load_si512(&t[0][0]), p01 = _mm512_load_si512(&t[0][64]);
    const __m512i p02 = _mm512_load_si512(&t[0][128]), p03 = _mm512_load_si512(&t[0][192]);
    const __m512i p10 = _mm512_load_si512(&t[1][0]), p11 = _mm512_load_si512(&t[1][64]);
    const __m512i p12 = _mm512_load_si512(&t[1][128]), p13 = _mm512_load_si512(&t[1][192]);
    const __m512i p20 = _mm512_load_si512(&t[2][0]), p21 = _mm512_load_si512(&t[2][64]);
    const __m512i p22 = _mm512_load_si512(&t[2][128]), p23 = _mm512_load_si512(&t[2][192]);
    const __m512i p30 = _mm512_load_si512(&t[3][0]), p31 = _mm512_load_si512(&t[3][64]);
    const __m512i p32 = _mm512_load_si512(&t[3][128]), p33 = _mm512_load_si512(&t[3][192]);
    // Dword 4L + j of the reordered indices is dword 4j + L of the loaded ones.
    const __m512i order = _mm512_set_epi32(15, 11, 7, 3, 14, 10, 6, 2, 13, 9, 5, 1, 12, 8, 4, 0);
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* from = indices + y * index_stride;
      auto* to = reinterpret_cast<std::uint32_t*>(ByteOffset(pixels, y * pixel_stride));
      for (int x = 0; x < width; x += 64) {
        const int count = width - x < 64 ? width - x : 64;
        const __mmask64 load_mask = count == 64 ? ~__mmask64{0} : (__mmask64{1} << count) - 1;
        const __m512i loaded = _mm512_maskz_loadu_epi8(load_mask, from + x);
        // (The zeroing form: the plain one reads an undefined vector GCC warns about.)
        const __m512i index = _mm512_maskz_permutexvar_epi32(0xFFFF, order, loaded);
        const __mmask64 upper = _mm512_movepi8_mask(index);
        const __m512i byte0 = PlaneBytes(index, upper, p00, p01, p02, p03);
        const __m512i byte1 = PlaneBytes(index, upper, p10, p11, p12, p13);
        const __m512i byte2 = PlaneBytes(index, upper, p20, p21, p22, p23);
        __m512i byte3;
        if constexpr (kByte3Constant) {
          byte3 = _mm512_set1_epi8(static_cast<char>(t[3][0]));
        } else {
          byte3 = PlaneBytes(index, upper, p30, p31, p32, p33);
        }
        const __m512i low01 = _mm512_unpacklo_epi8(byte0, byte1);
        const __m512i high01 = _mm512_unpackhi_epi8(byte0, byte1);
        const __m512i low23 = _mm512_unpacklo_epi8(byte2, byte3);
        const __m512i high23 = _mm512_unpackhi_epi8(byte2, byte3);
        const __m512i out0 = _mm512_unpacklo_epi16(low01, low23);
        const __m512i out1 = _mm512_unpackhi_epi16(low01, low23);
        const __m512i out2 = _mm512_unpacklo_epi16(high01, high23);
        const __m512i out3 = _mm512_unpackhi_epi16(high01, high23);
        std::uint32_t* out = to + x;
        if (count == 64) {
          _mm512_storeu_si512(out, out0);
          _mm512_storeu_si512(out + 16, out1);
          _mm512_storeu_si512(out + 32, out2);
          _mm512_storeu_si512(out + 48, out3);
          continue;
        }
        // The row's end: sixteen pixels a store, the last ones under a mask.
        _mm512_mask_storeu_epi32(out, StoreMask(count), out0);
        _mm512_mask_storeu_epi32(out + 16, StoreMask(count - 16), out1);
        _mm512_mask_storeu_epi32(out + 32, StoreMask(count - 32), out2);
        _mm512_mask_storeu_epi32(out + 48, StoreMask(count - 48), out3);
      }
    }
  }

  static void Vbmi(const PixelLookup& lookup, const std::uint8_t* indices,
                   std::ptrdiff_t index_stride, std::uint32_t* pixels, std::ptrdiff_t pixel_stride,
                   int width, int height) noexcept {
    if (lookup.byte3_constant_) {
      Avx512Vbmi<true>(lookup, indices, index_stride, pixels, pixel_stride, width, height);
    } else {
      Avx512Vbmi<false>(lookup, indices, index_stride, pixels, pixel_stride, width, height);
    }
  }
#endif
};

void PixelLookup::Assign(const std::array<std::uint32_t, 256>& values) noexcept {
  values_ = values;
  for (int i = 0; i < 256; ++i) {
    std::uint8_t bytes[4];
    std::memcpy(bytes, &values[i], sizeof bytes);
    for (int k = 0; k < 4; ++k) planes_[k][i] = bytes[k];
  }
  const std::uint8_t* top = planes_[3];
  byte3_constant_ = std::all_of(top, top + 256, [top](std::uint8_t b) { return b == top[0]; });
}

namespace {

// The bytes from the first to the last that `height` rows of `row_bytes`, `stride` bytes apart,
// take; empty when there are none.
struct ByteRange {
  const std::uint8_t* first = nullptr;
  const std::uint8_t* end = nullptr;
};

[[maybe_unused]] ByteRange BytesOfRows(const void* rows, std::ptrdiff_t stride,
                                       std::ptrdiff_t row_bytes, int height) {
  if (row_bytes <= 0 || height <= 0) return {};
  const auto* top = static_cast<const std::uint8_t*>(rows);
  const std::uint8_t* bottom = top + (height - 1) * stride;
  return {std::min(top, bottom), std::max(top, bottom) + row_bytes};
}

[[maybe_unused]] bool Apart(ByteRange a, ByteRange b) {
  return a.first == a.end || b.first == b.end || a.end <= b.first || b.end <= a.first;
}

}  // namespace

bool KernelRunsHere(ExpandKernel kernel) noexcept {
  switch (kernel) {
    case ExpandKernel::kPortable:
      return true;
    case ExpandKernel::kAvx512Vbmi:
#if RGB_EXPAND_HAS_AVX512
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vbmi");
#else
      return false;
#endif
  }
  return false;
}

ExpandKernel BestExpandKernel() noexcept {
  static const ExpandKernel best = KernelRunsHere(ExpandKernel::kAvx512Vbmi)
                                       ? ExpandKernel::kAvx512Vbmi
                                       : ExpandKernel::kPortable;
  return best;
}

void ExpandRows(const PixelLookup& lookup, const std::uint8_t* indices, std::ptrdiff_t index_stride,
                std::uint32_t* pixels, std::ptrdiff_t pixel_stride, int width,
                int height) noexcept {
  ExpandRowsWith(BestExpandKernel(), lookup, indices, index_stride, pixels, pixel_stride, width,
                 height);
}

void ExpandRowsWith(ExpandKernel kernel, const PixelLookup& lookup, const std::uint8_t* indices,
                    std::ptrdiff_t index_stride, std::uint32_t* pixels, std::ptrdiff_t pixel_stride,
                    int width, int height) noexcept {
  assert(KernelRunsHere(kernel));
  assert(Apart(BytesOfRows(indices, index_stride, width, height),
               BytesOfRows(pixels, pixel_stride, width * 4, height)));
#if RGB_EXPAND_HAS_AVX512
  if (kernel == ExpandKernel::kAvx512Vbmi) {
    ExpandKernels::Vbmi(lookup, indices, index_stride, pixels, pixel_stride, width, height);
    return;
  }
#endif
  ExpandKernels::Portable(lookup, indices, index_stride, pixels, pixel_stride, width, height);
}

}  // namespace platform
