#include "platform/fltk/fonts.h"

#include <FL/Fl.H>

#include <deque>
#include <map>
#include <string>

namespace platform::fltk {

ToolkitFont FontFor(const TFont& font) {
  // The toolkit keeps the name pointers it is given, so the names live as long as the process.
  static std::deque<std::string> names;
  static std::map<std::string, Fl_Font> faces;
  static Fl_Font next_face = FL_FREE_FONT;

  const FontFace face = ResolveFontFace(font);
  auto found = faces.find(face.family);
  if (found == faces.end()) {
    // A leading space asks for the regular style of the family.
    names.push_back(" " + face.family);
    Fl::set_font(next_face, names.back().c_str());
    found = faces.emplace(face.family, next_face++).first;
  }
  return ToolkitFont{found->second, face.pixel_size};
}

}  // namespace platform::fltk
