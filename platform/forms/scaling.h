// Density scaling of a layout made for one screen density and shown on another.
#pragma once

#include <optional>
#include <string_view>

#include "platform/api.h"

namespace platform {

// number × numerator / denominator, rounded half away from zero, in 64-bit intermediate
// arithmetic; -1 when the denominator is 0 or the result leaves the int range.
RGB_PLATFORM_API int MulDiv(int number, int numerator, int denominator) noexcept;

// The screen density a user chose, from the text of an X resource such as Xft.dpi: a finite
// number within 24..960, rounded to whole pixels per inch. Anything else (missing, empty, not a
// number, nan, inf, zero, negative, absurd) is std::nullopt, and callers use 96.
RGB_PLATFORM_API std::optional<int> ParsePixelsPerInch(std::string_view text) noexcept;

inline constexpr int kDefaultPixelsPerInch = 96;

}  // namespace platform
