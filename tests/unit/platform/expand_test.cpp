#include "platform/raster/expand.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace platform {
namespace {

// 256 values whose four bytes all differ from index to index, so a byte taken from the wrong
// plane or the wrong entry shows.
PixelLookup DistinctLookup() {
  std::array<std::uint32_t, 256> values{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    values[i] = (i * 0x9E3779B1u) ^ (i << 24) ^ ((255 - i) << 8);
  }
  return PixelLookup(values);
}

// The same with the top byte 0 in every value, as a 24-bit screen's pixels have it: the vector
// kernel leaves that byte's lookups out.
PixelLookup TwentyFourBitLookup() {
  std::array<std::uint32_t, 256> values = DistinctLookup().Values();
  for (std::uint32_t& value : values) value &= 0x00FFFFFF;
  return PixelLookup(values);
}

constexpr std::uint32_t kUntouched = 0xDEADBEEF;

struct Kernel {
  const char* name;
  ExpandKernel kernel;
};
constexpr Kernel kKernels[] = {{"portable", ExpandKernel::kPortable},
                               {"AVX-512 VBMI", ExpandKernel::kAvx512Vbmi}};

TEST(ExpandRows, EveryKernelWritesTheLookupOfEveryIndexAndNothingPastTheRow) {
  const PixelLookup lookup = DistinctLookup();
  // Widths around every step and group size the kernels use, and the designed image's.
  std::vector<int> widths;
  for (int w = 0; w <= 200; ++w) widths.push_back(w);
  widths.insert(widths.end(), {255, 256, 257, 569, 1023});
  constexpr int kHeight = 3;
  for (const Kernel& k : kKernels) {
    SCOPED_TRACE(k.name);
    if (!KernelRunsHere(k.kernel)) continue;
    for (const int width : widths) {
      SCOPED_TRACE(::testing::Message() << "width " << width);
      // Strides with slack on both sides, so stray reads and writes land in checked memory.
      const std::ptrdiff_t index_stride = width + 7;
      const std::ptrdiff_t pixel_words = width + 5;
      std::vector<std::uint8_t> indices(index_stride * kHeight);
      for (std::size_t i = 0; i < indices.size(); ++i) {
        indices[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
      }
      std::vector<std::uint32_t> pixels(pixel_words * kHeight, kUntouched);

      ExpandRowsWith(k.kernel, lookup, indices.data(), index_stride, pixels.data(), pixel_words * 4,
                     width, kHeight);

      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < pixel_words; ++x) {
          const std::uint32_t expected =
              x < width ? lookup.Values()[indices[y * index_stride + x]] : kUntouched;
          ASSERT_EQ(pixels[y * pixel_words + x], expected) << "pixel " << x << " of row " << y;
        }
      }
    }
  }
}

// 256 rows of 64: row r holds r + x at column x, so each index meets each of the 64 lanes.
void ExpectEveryIndexAtEveryLane(const PixelLookup& lookup) {
  constexpr int kWidth = 64;
  std::vector<std::uint8_t> indices(256 * kWidth);
  for (int r = 0; r < 256; ++r) {
    for (int x = 0; x < kWidth; ++x) indices[r * kWidth + x] = static_cast<std::uint8_t>(r + x);
  }
  for (const Kernel& k : kKernels) {
    SCOPED_TRACE(k.name);
    if (!KernelRunsHere(k.kernel)) continue;
    std::vector<std::uint32_t> pixels(indices.size(), kUntouched);
    ExpandRowsWith(k.kernel, lookup, indices.data(), kWidth, pixels.data(), kWidth * 4, kWidth,
                   256);
    for (std::size_t i = 0; i < indices.size(); ++i) {
      ASSERT_EQ(pixels[i], lookup.Values()[indices[i]]) << "entry " << i;
    }
  }
}

TEST(ExpandRows, EveryIndexAtEveryPositionOfAStep) {
  {
    SCOPED_TRACE("every byte of every value distinct");
    ExpectEveryIndexAtEveryLane(DistinctLookup());
  }
  {
    SCOPED_TRACE("top byte 0 in every value");
    ExpectEveryIndexAtEveryLane(TwentyFourBitLookup());
  }
}

TEST(ExpandRows, TheBestKernelRunsHere) { EXPECT_TRUE(KernelRunsHere(BestExpandKernel())); }

}  // namespace
}  // namespace platform
