#include "platform/graphics/tcolor.h"

namespace platform {

// The desktop scheme behind the system colours: light grey faces, white fields, black text.
COLORREF SystemColorToRGB(int index) noexcept {
  switch (index) {
    case 5:  // window background
      return RGB(255, 255, 255);
    case 8:  // window text
      return RGB(0, 0, 0);
    case 15:  // button face
      return RGB(240, 240, 240);
    default:
      return RGB(0, 0, 0);
  }
}

}  // namespace platform
