#include "platform/raster/expand.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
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
  const char* name;  // also the test's name: letters, digits and underscores
  ExpandKernel kernel;
};
// From the plainest to the fastest, as the enumeration lists them.
constexpr Kernel kKernels[] = {{"portable", ExpandKernel::kPortable},
                               {"avx512_vbmi", ExpandKernel::kAvx512Vbmi}};

// Fills `pixels` (rows of `pixel_words`, `kUntouched` everywhere) through `expand`, then checks
// that each of the first `width` pixels of a row holds the lookup of its index and every pixel
// past them is untouched.
template <typename Expand>
void ExpectRowsExpanded(const PixelLookup& lookup, int width, int height, Expand expand) {
  // Strides with slack on both sides, so stray reads and writes land in checked memory.
  const std::ptrdiff_t index_stride = width + 7;
  const std::ptrdiff_t pixel_words = width + 5;
  std::vector<std::uint8_t> indices(index_stride * height);
  for (std::size_t i = 0; i < indices.size(); ++i) {
    indices[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  }
  std::vector<std::uint32_t> pixels(pixel_words * height, kUntouched);

  expand(lookup, indices.data(), index_stride, pixels.data(), pixel_words * 4, width, height);

  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < pixel_words; ++x) {
      const std::uint32_t expected =
          x < width ? lookup.Values()[indices[y * index_stride + x]] : kUntouched;
      ASSERT_EQ(pixels[y * pixel_words + x], expected) << "pixel " << x << " of row " << y;
    }
  }
}

// Each kernel on its own; one this processor cannot run is reported as skipped.
class ExpandKernelTest : public ::testing::TestWithParam<Kernel> {
 protected:
  void SetUp() override {
    if (!KernelRunsHere(GetParam().kernel)) {
      GTEST_SKIP() << "this processor cannot run the " << GetParam().name << " kernel";
    }
  }
  void Expand(const PixelLookup& lookup, const std::uint8_t* indices, std::ptrdiff_t index_stride,
              std::uint32_t* pixels, std::ptrdiff_t pixel_stride, int width, int height) const {
    ExpandRowsWith(GetParam().kernel, lookup, indices, index_stride, pixels, pixel_stride, width,
                   height);
  }
};

TEST_P(ExpandKernelTest, WritesTheLookupOfEveryIndexAndNothingPastTheRow) {
  const PixelLookup lookup = DistinctLookup();
  // Widths around every step and group size the kernels use, and the designed image's.
  std::vector<int> widths;
  for (int w = 0; w <= 200; ++w) widths.push_back(w);
  widths.insert(widths.end(), {255, 256, 257, 569, 1023});
  for (const int width : widths) {
    SCOPED_TRACE(::testing::Message() << "width " << width);
    ExpectRowsExpanded(lookup, width, 3, [this](auto... arguments) { Expand(arguments...); });
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// 256 rows of 64: row r holds r + x at column x, so each index meets each of the 64 lanes.
TEST_P(ExpandKernelTest, EveryIndexAtEveryPositionOfAStep) {
  struct Case {
    const char* what;
    PixelLookup lookup;
  };
  const Case kCases[] = {{"every byte of every value distinct", DistinctLookup()},
                         {"top byte 0 in every value", TwentyFourBitLookup()}};
  constexpr int kWidth = 64;
  std::vector<std::uint8_t> indices(256 * kWidth);
  for (int r = 0; r < 256; ++r) {
    for (int x = 0; x < kWidth; ++x) indices[r * kWidth + x] = static_cast<std::uint8_t>(r + x);
  }
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint32_t> pixels(indices.size(), kUntouched);
    Expand(c.lookup, indices.data(), kWidth, pixels.data(), kWidth * 4, kWidth, 256);
    for (std::size_t i = 0; i < indices.size(); ++i) {
      ASSERT_EQ(pixels[i], c.lookup.Values()[indices[i]]) << "entry " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, ExpandKernelTest, ::testing::ValuesIn(kKernels),
                         [](const ::testing::TestParamInfo<Kernel>& info) {
                           return std::string(info.param.name);
                         });

// ExpandRows, the entry the painter calls, takes the fastest kernel this processor runs, and
// with it writes the designed image's rows right.
TEST(ExpandRows, TakesTheFastestKernelThatRunsHereAndWritesEveryPixel) {
  ExpandKernel fastest = ExpandKernel::kPortable;
  for (const Kernel& k : kKernels) {
    if (KernelRunsHere(k.kernel)) fastest = k.kernel;
  }
  EXPECT_EQ(BestExpandKernel(), fastest);
  ExpectRowsExpanded(DistinctLookup(), 569, 4, [](auto... arguments) { ExpandRows(arguments...); });
}

}  // namespace
}  // namespace platform
