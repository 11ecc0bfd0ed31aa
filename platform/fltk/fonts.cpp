#include "platform/fltk/fonts.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <X11/Xft/Xft.h>
#include <sys/stat.h>

#include <string>
#include <utility>

#include "platform/fltk/shortage.h"
#include "platform/fltk/toolkit_entry.h"

namespace platform::fltk {
namespace {

// The size of the file a match names, for the memory a load of it needs; 0 when unknown.
std::size_t FontFileSize(const FcPattern* match) {
  FcChar8* file = nullptr;
  struct stat info {};
  const bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
                     stat(reinterpret_cast<const char*>(file), &info) == 0;
  return found ? static_cast<std::size_t>(info.st_size) : 0;
}

[[noreturn]] void CannotLoad(const std::string& family, std::string cause) {
  if (cause.empty()) cause = "no usable font";
  throw CannotGoOn(cause + ": the font \"" + family + "\" cannot be loaded");
}

// Loads the face of `family` at `pixel_size` now, while a failure can still be reported, rather
// than at the first text the toolkit draws: there a failure ends the program with a line about
// the fontconfig set-up, or, short of memory, fontconfig itself crashes on an allocation it does
// not check. The face is matched the way the toolkit matches a regular face (family, medium
// weight, roman slant, pixel size, Unicode encoding); the memory a load of the file it names
// needs is made sure of before the file is opened; then the toolkit's own font for it is made,
// which Xft hands the open face (it keeps open fonts by what they render). Kept open for the
// life of the process, as the toolkit keeps its own.
}  // namespace

void Fonts::Load(const std::string& family, int pixel_size, Fl_Font toolkit_face) {
  Display* display = display_;
  if (loaded_.contains({family, pixel_size})) return;
  FcPattern* pattern = FcPatternCreate();
  FcPattern* match = nullptr;
  if (pattern != nullptr) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_MEDIUM);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixel_size);
    FcPatternAddString(pattern, XFT_ENCODING, reinterpret_cast<const FcChar8*>("iso10646-1"));
    XftResult result = XftResultNoMatch;
    match = XftFontMatch(display, DefaultScreen(display), pattern, &result);
    FcPatternDestroy(pattern);
  }
  // The file is mapped whole; its tables and the toolkit's matching take a little more.
  const std::size_t needed =
      (match != nullptr ? FontFileSize(match) : 0) + (std::size_t{256} << 10);
  if (std::string shortage = ResourceShortage(needed); !shortage.empty()) {
    if (match != nullptr) FcPatternDestroy(match);
    CannotLoad(family, std::move(shortage));
  }
  // XftFontOpenPattern takes the match over, also when it fails.
  XftFont* font = match != nullptr ? XftFontOpenPattern(display, match) : nullptr;
  if (font == nullptr) CannotLoad(family, ResourceShortage(needed));
  fl_font(toolkit_face, pixel_size);
  loaded_.emplace(family, pixel_size);
}

ToolkitFont Fonts::For(const TFont& font) {
  const FontFace face = ResolveFontFace(font);
  auto found = faces_.find(face.family);
  if (found == faces_.end()) {
    // A leading space asks for the regular style of the family. A deque keeps the names where
    // they are as it grows.
    names_.push_back(" " + face.family);
    Fl::set_font(next_face_, names_.back().c_str());
    found = faces_.emplace(face.family, next_face_++).first;
  }
  Load(face.family, face.pixel_size, found->second);
  return ToolkitFont{found->second, face.pixel_size};
}

}  // namespace platform::fltk
