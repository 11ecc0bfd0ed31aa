// Points, rectangles and colours as the tests see a window: whole pixels, 8 bits a channel.
// Display-free, so that unit tests and end-to-end tests share them.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>

namespace test_support {

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
  bool Contains(Point point) const {
    return point.x >= x && point.y >= y && point.x < x + width && point.y < y + height;
  }
};

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Point& point) {
  return out << "(" << point.x << ", " << point.y << ")";
}

inline std::ostream& operator<<(std::ostream& out, const Rect& rect) {
  return out << rect.width << " x " << rect.height << " at (" << rect.x << ", " << rect.y << ")";
}

inline std::ostream& operator<<(std::ostream& out, const Rgb& colour) {
  return out << "rgb(" << int{colour.red} << ", " << int{colour.green} << ", " << int{colour.blue}
             << ")";
}

inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kBlue{0, 0, 255};

inline constexpr Point Centre(Rect rect) {
  return {rect.x + rect.width / 2, rect.y + rect.height / 2};
}

// `rect`, given within the client area `client`, in the coordinates `client` is given in.
inline constexpr Rect Offset(Rect rect, const Rect& client) {
  return {client.x + rect.x, client.y + rect.y, rect.width, rect.height};
}

// The one-pixel frames around `rect`: above, below, left and right.
inline constexpr std::array<Rect, 4> RingAround(Rect rect) {
  return {{{rect.x - 1, rect.y - 1, rect.width + 2, 1},
           {rect.x - 1, rect.y + rect.height, rect.width + 2, 1},
           {rect.x - 1, rect.y, 1, rect.height},
           {rect.x + rect.width, rect.y, 1, rect.height}}};
}

}  // namespace test_support
