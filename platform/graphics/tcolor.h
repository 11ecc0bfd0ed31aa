// TColor: the class library's colour value. Non-negative values are 0x00BBGGRR; values with
// the top bit set name a system colour by its index in the low byte.
#pragma once

#include <cstdint>

#include "platform/api.h"
#include "platform/raster/color_ref.h"

namespace platform {

using TColor = std::int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clWhite = 0xFFFFFF;

inline constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
inline constexpr TColor clWindow = clSystemColor | 5;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clBtnFace = clSystemColor | 15;

// The RGB value of system colour `index` in the desktop's scheme (black for unknown indices).
RGB_PLATFORM_API COLORREF SystemColorToRGB(int index) noexcept;

// The RGB value of `color`, with system colours looked up in the desktop's scheme.
inline COLORREF ColorToRGB(TColor color) noexcept {
  return color < 0 ? SystemColorToRGB(color & 0xFF) : static_cast<COLORREF>(color);
}

}  // namespace platform
