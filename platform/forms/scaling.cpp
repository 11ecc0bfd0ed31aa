/*
 * Does the rounding arithmetic of density scaling and reads a density from text; both functions
 * report unusable input through the return value.
 */
#include "platform/forms/scaling.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace platform {

int MulDiv(int number, int numerator, int denominator) noexcept {
  if (denominator == 0) return -1;
  const std::int64_t product = static_cast<std::int64_t>(number) * numerator;
  // Half the divisor is added to magnitudes and the sign put back afterwards, so both signs round
  // alike: 7 × 3 / 2 gives (21 + 1) / 2 = 11, and -7 gives -11.
  const std::int64_t magnitude = (std::llabs(product) + std::llabs(denominator) / 2) /
                                 std::llabs(static_cast<std::int64_t>(denominator));
  const bool negative = (product < 0) != (denominator < 0);
  const std::int64_t result = negative ? -magnitude : magnitude;
  if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min()) {
    return -1;
  }
  return static_cast<int>(result);
}

std::optional<int> ParsePixelsPerInch(std::string_view text) noexcept {
  // strtod needs a terminated string; resource values are short.
  if (text.empty() || text.size() > 64) return std::nullopt;
  const std::string value(text);
  char* end = nullptr;
  const double dpi = std::strtod(value.c_str(), &end);
  while (end != nullptr && (*end == ' ' || *end == '\t')) ++end;
  if (end == value.c_str() || *end != '\0') return std::nullopt;
  // Both range comparisons are false for NaN, so isfinite has to reject it.
  if (!std::isfinite(dpi) || dpi < 24.0 || dpi > 960.0) return std::nullopt;
  return static_cast<int>(std::lround(dpi));
}

}  // namespace platform
