// What the X server holds about a window, read as any other client reads it (a taskbar, a
// pager), and text measured the way the screen shows it.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/x_properties.h"

namespace desktop {

using test_support::Property32;

struct WindowClass {
  std::string name;
  std::string class_name;
  bool operator==(const WindowClass&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const WindowClass& c) {
  return out << "(\"" << c.name << "\", \"" << c.class_name << "\")";
}

inline std::optional<WindowClass> ClassOf(Display* display, Window window) {
  XClassHint hint{};
  if (XGetClassHint(display, window, &hint) == 0) return std::nullopt;
  WindowClass result{hint.res_name != nullptr ? hint.res_name : "",
                     hint.res_class != nullptr ? hint.res_class : ""};
  XFree(hint.res_name);
  XFree(hint.res_class);
  return result;
}

// How wide `text` is inked in the UI's face at `pixel_size`, measured by Xft on the test's
// connection.
inline int InkWidth(Display* display, const std::string& text, int pixel_size) {
  XftFont* font =
      XftFontOpen(display, DefaultScreen(display), XFT_FAMILY, XftTypeString, "DejaVu Sans",
                  XFT_PIXEL_SIZE, XftTypeDouble, static_cast<double>(pixel_size), nullptr);
  if (font == nullptr) throw std::runtime_error("no DejaVu Sans for the test");
  XGlyphInfo extents{};
  XftTextExtentsUtf8(display, font, reinterpret_cast<const FcChar8*>(text.data()),
                     static_cast<int>(text.size()), &extents);
  XftFontClose(display, font);
  return extents.width;
}

}  // namespace desktop
