// Where the window's controls are on screen: layout values scaled to the screen density as the
// program rounds them (to nearest), then moved into the client area.
#pragma once

#include <cmath>

#include "tests/e2e/x_session.h"

namespace e2e {

inline int Scaled(int value, int dpi) { return static_cast<int>(std::lround(value * dpi / 96.0)); }

inline Rect Scaled(Rect rect, int dpi) {
  return {Scaled(rect.x, dpi), Scaled(rect.y, dpi), Scaled(rect.width, dpi),
          Scaled(rect.height, dpi)};
}

inline Point Centre(Rect rect) { return {rect.x + rect.width / 2, rect.y + rect.height / 2}; }

// `rect`, given within the client area, in root-window coordinates.
inline Rect Offset(Rect rect, const Rect& client) {
  return {client.x + rect.x, client.y + rect.y, rect.width, rect.height};
}

}  // namespace e2e
