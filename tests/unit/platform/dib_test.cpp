/*
 * Checks the 8-bit bitmap on its own, without a device context: the size and fill of its storage,
 * the address of each row, the sizes it refuses and the partial update of its colour table.
 * Creation reports failure by a null pointer plus the last error, while row and table calls answer
 * a bad position with null or 0.
 */
#include "platform/raster/dib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "platform/raster/halftone.h"
#include "platform/system/last_error.h"

namespace platform {
namespace {

TEST(Dib8, CreatePadsRowsToFourBytesAndFillsEveryByte) {
  struct Case {
    int width;
    int height;
    int stride;
  };
  // Strides round the width up to a multiple of 4: 5 becomes 8 and 569 becomes 572. A zero width
  // or height is a valid bitmap with no bytes; 3 x 0 still has stride 4.
  constexpr Case kCases[] = {
      {0, 0, 0}, {0, 3, 0}, {3, 0, 4}, {1, 1, 4}, {2, 2, 4},
      {3, 1, 4}, {4, 2, 4}, {5, 3, 8}, {7, 1, 8}, {569, 329, 572},
  };
  const ColorTable table = HalftoneColorTable();
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    const auto dib = Dib8::Create(c.width, c.height, table, 0xA5);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(dib->Width(), c.width);
    EXPECT_EQ(dib->Height(), c.height);
    EXPECT_EQ(dib->Stride(), c.stride);
    ASSERT_EQ(dib->Bits().size(), static_cast<std::size_t>(c.stride) * c.height);
    EXPECT_TRUE(std::all_of(dib->Bits().begin(), dib->Bits().end(),
                            [](std::uint8_t b) { return b == 0xA5; }));
    EXPECT_EQ(dib->Table(), table);
  }
}

TEST(Dib8, RowAddressesAreStrideApartAndNullOutsideTheBitmap) {
  const auto dib = Dib8::Create(5, 3, HalftoneColorTable(), 0);
  ASSERT_NE(dib, nullptr);
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(dib->Row(y), dib->Bits().data() + y * dib->Stride());
  }
  for (const int y : {-1, 3, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(y);
    EXPECT_EQ(dib->Row(y), nullptr);
  }
}

TEST(Dib8, CreateRefusesImpossibleSizesWithTheReason) {
  struct Case {
    int width;
    int height;
    DWORD error;
  };
  // {-1, 0} is refused although its area is 0, so the sign is checked on each side. INT_MAX
  // squared has valid signs but cannot be allocated, hence the different error.
  constexpr Case kCases[] = {
      {-1, 1, ERROR_INVALID_PARAMETER},
      {1, -1, ERROR_INVALID_PARAMETER},
      {-1, 0, ERROR_INVALID_PARAMETER},
      {INT_MIN, INT_MIN, ERROR_INVALID_PARAMETER},
      {INT_MAX, INT_MAX, ERROR_NOT_ENOUGH_MEMORY},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(Dib8::Create(c.width, c.height, HalftoneColorTable(), 0xFF), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST(Dib8, SetTableEntriesClampsAtTheTableEndAndStepsTheGeneration) {
  const ColorTable original = HalftoneColorTable();
  const auto dib = Dib8::Create(1, 1, original, 0);
  ASSERT_NE(dib, nullptr);
  const RGBQUAD grey[10] = {{9, 9, 9, 0}, {9, 9, 9, 0}, {9, 9, 9, 0}, {9, 9, 9, 0}, {9, 9, 9, 0},
                            {9, 9, 9, 0}, {9, 9, 9, 0}, {9, 9, 9, 0}, {9, 9, 9, 0}, {9, 9, 9, 0}};
  const auto before = dib->TableGeneration();

  // Only entries 250 to 255 exist from here on, so the last four of the ten colours are dropped.
  EXPECT_EQ(dib->SetTableEntries(250, grey), 6);

  // Only a difference is required, not a particular step.
  EXPECT_NE(dib->TableGeneration(), before);
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(dib->Table()[i], i >= 250 ? grey[0] : original[i]);
  }
  EXPECT_EQ(dib->SetTableEntries(256, grey), 0);
  EXPECT_EQ(dib->SetTableEntries(-1, grey), 0);
}

}  // namespace
}  // namespace platform
