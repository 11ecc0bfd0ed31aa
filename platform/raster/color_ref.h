// Colour values of the graphics API: table entries (RGBQUAD, stored blue-green-red-reserved)
// and colour references (COLORREF, 0x00BBGGRR).
#pragma once

#include <array>
#include <cstdint>

namespace platform {

struct RGBQUAD {
  std::uint8_t rgbBlue;
  std::uint8_t rgbGreen;
  std::uint8_t rgbRed;
  std::uint8_t rgbReserved;

  friend constexpr bool operator==(const RGBQUAD&, const RGBQUAD&) = default;
};
static_assert(sizeof(RGBQUAD) == 4, "a table entry is four bytes, blue first");

// A full colour table of an 8-bit bitmap.
using ColorTable = std::array<RGBQUAD, 256>;

// Red in the low byte, then green, then blue; the top byte is 0 for a plain RGB value.
using COLORREF = std::uint32_t;

// What pixel calls return when they fail.
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

constexpr COLORREF RGB(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return COLORREF{red} | (COLORREF{green} << 8) | (COLORREF{blue} << 16);
}
constexpr std::uint8_t GetRValue(COLORREF c) { return static_cast<std::uint8_t>(c); }
constexpr std::uint8_t GetGValue(COLORREF c) { return static_cast<std::uint8_t>(c >> 8); }
constexpr std::uint8_t GetBValue(COLORREF c) { return static_cast<std::uint8_t>(c >> 16); }

constexpr COLORREF ToColorRef(RGBQUAD q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); }

}  // namespace platform
