// Toolkit fonts for the class library's TFont.
#pragma once

#include <FL/Enumerations.H>
#include <X11/Xlib.h>

#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "platform/forms/font.h"

namespace platform::fltk {

struct ToolkitFont {
  Fl_Font face;
  Fl_Fontsize size;
};

// The faces the session has registered with the toolkit and loaded. The toolkit keeps the name
// pointers it is given and its faces open, so the registry must outlive every widget and box that
// draws with one.
class Fonts {
 public:
  // Loads on the toolkit's connection `display`.
  explicit Fonts(Display* display) : display_(display) {}
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  // Registers the face ResolveFontFace picks for `font` with the toolkit on first use, and loads
  // it at its size. Throws CannotGoOn when it cannot be loaded.
  ToolkitFont For(const TFont& font);

 private:
  void Load(const std::string& family, int pixel_size, Fl_Font toolkit_face);

  Display* display_;
  std::deque<std::string> names_;
  std::map<std::string, Fl_Font> faces_;
  Fl_Font next_face_ = FL_FREE_FONT;
  std::set<std::pair<std::string, int>> loaded_;
};

}  // namespace platform::fltk
