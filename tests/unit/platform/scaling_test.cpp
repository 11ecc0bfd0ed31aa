/*
 * Runs MulDiv and ParsePixelsPerInch over tables of inputs and expected results. MulDiv rounds to
 * the nearest integer and reports a zero denominator or an overflow as -1; the parser gives a
 * whole density from 24 to 960, or nothing.
 */
#include "platform/forms/scaling.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string_view>

namespace platform {
namespace {

TEST(MulDiv, RoundsHalfAwayFromZeroAndFlagsFailureWithMinusOne) {
  struct Case {
    int number;
    int numerator;
    int denominator;
    int result;
  };
  // The sign of the quotient sets the direction of rounding: 5 * 1 / -2 is -2.5 and gives -3.
  // INT_MIN * -1 is 2147483648, one more than INT_MAX, so it fails, while INT_MIN * 1 still fits.
  constexpr Case kCases[] = {
      {569, 144, 96, 854},  // 853.5
      {329, 144, 96, 494},  // 493.5
      {128, 144, 96, 192},  // exact
      {-11, 144, 96, -17},  // -16.5
      {-569, 144, 96, -854},
      {5, 1, 2, 3},
      {-5, 1, 2, -3},
      {5, -1, 2, -3},
      {5, 1, -2, -3},
      {-5, -1, -2, -3},
      {-5, 1, -2, 3},
      {7, 1, 3, 2},  // 2.33
      {8, 1, 3, 3},  // 2.67
      {-7, 1, 3, -2},
      {-8, 1, 3, -3},
      {11, 120, 96, 14},  // 13.75
      {0, 5, -7, 0},
      {569, 96, 96, 569},
      {1, 1, 0, -1},  // no denominator
      {0, 0, 0, -1},
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX},  // the product needs 64 bits
      {INT_MAX, 2, 1, -1},                   // too big for an int
      {INT_MIN, 1, 1, INT_MIN},
      {INT_MIN, -1, 1, -1},
      {INT_MIN, 2, -2, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message()
                 << c.number << " * " << c.numerator << " / " << c.denominator);
    EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.result);
  }
}

TEST(ParsePixelsPerInch, AcceptsOnlyAFiniteDensityInRange) {
  struct Case {
    std::string_view text;
    std::optional<int> density;
  };
  // Blanks around the number are skipped, but other trailing characters reject the text. A
  // fraction is rounded, so 119.6 gives 120.
  const Case kCases[] = {
      {"96", 96},
      {"144", 144},
      {"192", 192},
      {"300", 300},
      {" 120 ", 120},
      {"96.0", 96},
      {"119.6", 120},
      {"24", 24},
      {"960", 960},
      {"\t72\t", 72},
      {"", std::nullopt},
      {"nan", std::nullopt},
      {"NaN", std::nullopt},
      {"inf", std::nullopt},
      {"-inf", std::nullopt},
      {"0", std::nullopt},
      {"-96", std::nullopt},
      {"1e30", std::nullopt},
      {"abc", std::nullopt},
      {"96dpi", std::nullopt},
      {"96 x", std::nullopt},
      {"23", std::nullopt},
      {"961", std::nullopt},
      {" ", std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << '"' << c.text << '"');
    EXPECT_EQ(ParsePixelsPerInch(c.text), c.density);
  }
}

TEST(ParsePixelsPerInch, ReadsOnlyTheGivenCharacters) {
  // The view stops before the "0": 14, not 140, and out of range.
  constexpr std::string_view kText = "140";
  EXPECT_EQ(ParsePixelsPerInch(kText.substr(0, 2)), std::nullopt);
  // Reading on into the fourth character would give 1920, which is out of range.
  EXPECT_EQ(ParsePixelsPerInch(std::string_view("1920").substr(0, 3)), 192);
}

}  // namespace
}  // namespace platform
