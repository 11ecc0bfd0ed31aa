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

namespace desktop {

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

// A 32-bit property as numbers (longs, as Xlib hands them over).
inline std::vector<unsigned long> Property32(Display* display, Window window, const char* name,
                                             Atom type) {
  std::vector<unsigned long> values;
  long offset = 0;
  for (;;) {
    Atom actual = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), offset, 65536, False,
                           type, &actual, &format, &items, &remaining, &data) != Success) {
      break;
    }
    if (data != nullptr && format == 32) {
      // Xlib widens each 32-bit item to a long, with the sign of its top bit.
      const auto* longs = reinterpret_cast<unsigned long*>(data);
      for (unsigned long i = 0; i < items; ++i) values.push_back(longs[i] & 0xFFFFFFFFul);
    }
    if (data != nullptr) XFree(data);
    offset += static_cast<long>(items);
    if (remaining == 0 || items == 0) break;
  }
  return values;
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
