// The test window as designed, written once for every suite that checks it: the form's place,
// size and caption, and its 14 controls' rectangles in client coordinates at 96 pixels per inch,
// in creation order. The program keeps its own table (shell/test_window.cpp); the tests compare
// the program against this one, never against the program's.
#pragma once

#include <array>
#include <cmath>
#include <string_view>

#include "tests/support/geometry.h"

namespace test_support {

struct DesignedControl {
  std::string_view name;  // the control's name in the form
  Rect area;              // left, top, width, height within the client area at 96 dpi
};

inline constexpr int kDesignDpi = 96;
inline constexpr std::string_view kMainTitle = "Red-Green-Blue Test";
inline constexpr Point kFormPosition{168, 45};  // on the screen
inline constexpr int kFormWidth = 710;          // outer size
inline constexpr int kFormHeight = 373;
inline constexpr Rgb kFormGrey{240, 240, 240};

inline constexpr DesignedControl kImage{"Image1", {128, 8, 569, 329}};
inline constexpr DesignedControl kExitButton{"Button6", {8, 288, 113, 33}};
inline constexpr DesignedControl kCanvasPixelsButton{"Button9", {8, 16, 113, 33}};
inline constexpr DesignedControl kScanLinesButton{"Button3", {8, 160, 113, 33}};
inline constexpr DesignedControl kEditTimeCanvas{"EditTimeCanvas", {8, 80, 73, 21}};
inline constexpr DesignedControl kCanvasTimeLabel{"StaticText1", {8, 56, 23, 17}};
inline constexpr DesignedControl kMatrixTimeLabel{"StaticText2", {8, 200, 23, 17}};
inline constexpr DesignedControl kEditTimeMatrix{"EditTimeMatrix", {8, 224, 73, 21}};
inline constexpr DesignedControl kEditCanvasMs{"EditCanvasMs", {8, 112, 49, 21}};
inline constexpr DesignedControl kCanvasMsLabel{"StaticText3", {64, 112, 17, 17}};
inline constexpr DesignedControl kEditMatrixMS{"EditMatrixMS", {8, 256, 49, 21}};
inline constexpr DesignedControl kMatrixMsLabel{"StaticText4", {64, 256, 17, 17}};
inline constexpr DesignedControl kNoticeSign{"StaticText25", {39, 327, 11, 15}};
inline constexpr DesignedControl kNoticeText{"StaticText26", {45, 327, 74, 15}};

inline constexpr std::array<DesignedControl, 14> kDesignedControls = {
    kImage,           kExitButton,      kCanvasPixelsButton, kScanLinesButton, kEditTimeCanvas,
    kCanvasTimeLabel, kMatrixTimeLabel, kEditTimeMatrix,     kEditCanvasMs,    kCanvasMsLabel,
    kEditMatrixMS,    kMatrixMsLabel,   kNoticeSign,         kNoticeText,
};

// A layout value at `dpi`, rounded to the nearest pixel (halves away from zero) as the
// program scales its layout.
inline int Scaled(int value, int dpi) {
  return static_cast<int>(std::lround(value * dpi / double{kDesignDpi}));
}

inline Rect Scaled(Rect rect, int dpi) {
  return {Scaled(rect.x, dpi), Scaled(rect.y, dpi), Scaled(rect.width, dpi),
          Scaled(rect.height, dpi)};
}

}  // namespace test_support
