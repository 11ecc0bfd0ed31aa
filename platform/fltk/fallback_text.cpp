#include "platform/fltk/fallback_text.h"

#include <FL/Fl.H>
#include <FL/Fl_Device.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xft/Xft.h>

#include <cmath>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/text/utf8.h"

// The toolkit's current Xft face (an XftFont*), exported but declared only for its own sources.
extern void* fl_xftfont;

namespace platform::fltk {
namespace {

// The faces that stand in for one primary face, in fontconfig's order of preference.
class FallbackFaces {
 public:
  FallbackFaces(Display* display, XftFont* primary) : display_(display) {
    // The primary face's family, style and pixel size, as fontconfig sorts for it.
    FcPattern* pattern = FcPatternCreate();
    FcChar8* family = nullptr;
    for (int i = 0; FcPatternGetString(primary->pattern, FC_FAMILY, i, &family) == FcResultMatch;
         ++i) {
      FcPatternAddString(pattern, FC_FAMILY, family);
    }
    int integer = 0;
    if (FcPatternGetInteger(primary->pattern, FC_WEIGHT, 0, &integer) == FcResultMatch) {
      FcPatternAddInteger(pattern, FC_WEIGHT, integer);
    }
    if (FcPatternGetInteger(primary->pattern, FC_SLANT, 0, &integer) == FcResultMatch) {
      FcPatternAddInteger(pattern, FC_SLANT, integer);
    }
    double pixel_size = 0;
    if (FcPatternGetDouble(primary->pattern, FC_PIXEL_SIZE, 0, &pixel_size) == FcResultMatch) {
      FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixel_size);
    }
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    sorted_ = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
    pattern_ = pattern;
    if (sorted_ != nullptr) opened_.assign(static_cast<std::size_t>(sorted_->nfont), nullptr);
  }
  FallbackFaces(const FallbackFaces&) = delete;
  FallbackFaces& operator=(const FallbackFaces&) = delete;

  // The first face of the list that has `character`, or nullptr when none has.
  XftFont* For(char32_t character) {
    const auto found = by_character_.find(character);
    if (found != by_character_.end()) return found->second;
    XftFont* face = Search(character);
    by_character_.emplace(character, face);
    return face;
  }

 private:
  XftFont* Search(char32_t character) {
    if (sorted_ == nullptr) return nullptr;
    for (int i = 0; i < sorted_->nfont; ++i) {
      FcCharSet* characters = nullptr;
      if (FcPatternGetCharSet(sorted_->fonts[i], FC_CHARSET, 0, &characters) != FcResultMatch ||
          !FcCharSetHasChar(characters, character)) {
        continue;
      }
      XftFont*& face = opened_[static_cast<std::size_t>(i)];
      if (face == nullptr) {
        // XftFontOpenPattern takes the prepared pattern over; faces stay open for the life of
        // the process, as the toolkit keeps its own.
        FcPattern* prepared = FcFontRenderPrepare(nullptr, pattern_, sorted_->fonts[i]);
        if (prepared == nullptr) continue;
        face = XftFontOpenPattern(display_, prepared);
        if (face == nullptr) {
          FcPatternDestroy(prepared);
          continue;
        }
      }
      if (XftCharExists(display_, face, character)) return face;
    }
    return nullptr;
  }

  Display* display_;
  FcPattern* pattern_ = nullptr;
  FcFontSet* sorted_ = nullptr;
  std::vector<XftFont*> opened_;
  std::unordered_map<char32_t, XftFont*> by_character_;
};

bool IsAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// A stretch of text drawn with one face; `face` is nullptr for the toolkit's current face.
struct Run {
  std::string_view text;
  XftFont* face;
};

}  // namespace

class FallbackText::Driver final : public Fl_Xlib_Graphics_Driver {
 public:
  // `replaced` is the toolkit's own driver, which this one stands in for.
  Driver(Display* display, Fl_Graphics_Driver* replaced) : display_(display), replaced_(replaced) {}

  Fl_Graphics_Driver* Replaced() const noexcept { return replaced_; }

  void draw(const char* str, int n, int x, int y) override {
    if (!MayNeedFallback(str, n)) {
      Fl_Xlib_Graphics_Driver::draw(str, n, x, y);
      return;
    }
    // The Xft drawable lives for this call only: the server frees a window's pictures with the
    // window, so one kept for the next call could name a picture that is gone.
    XftDraw* draw = nullptr;
    double at = x;
    ForEachRun(str, n, [&](const Run& run) {
      const int run_x = static_cast<int>(std::lround(at));
      if (run.face == nullptr) {
        Fl_Xlib_Graphics_Driver::draw(run.text.data(), static_cast<int>(run.text.size()), run_x, y);
      } else {
        DrawWith(draw, run, run_x, y);
      }
      at += RunWidth(run);
    });
    if (draw != nullptr) XftDrawDestroy(draw);
  }

  double width(const char* str, int n) override {
    if (!MayNeedFallback(str, n)) return Fl_Xlib_Graphics_Driver::width(str, n);
    double total = 0;
    ForEachRun(str, n, [&](const Run& run) { total += RunWidth(run); });
    return total;
  }

  double width(unsigned int c) override {
    XftFont* primary = Primary();
    if (c < 0x80 || primary == nullptr || XftCharExists(display_, primary, c)) {
      return Fl_Xlib_Graphics_Driver::width(c);
    }
    XftFont* face = FallbacksOf(primary).For(c);
    if (face == nullptr) return Fl_Xlib_Graphics_Driver::width(c);
    FcChar32 character = c;
    XGlyphInfo extents;
    XftTextExtents32(display_, face, &character, 1, &extents);
    return extents.xOff;
  }

  void text_extents(const char* str, int n, int& dx, int& dy, int& w, int& h) override {
    if (!NeedsFallback(str, n)) {
      Fl_Xlib_Graphics_Driver::text_extents(str, n, dx, dy, w, h);
      return;
    }
    // The ink of mixed faces is taken as the advance and the current face's line.
    dx = 0;
    w = static_cast<int>(std::lround(width(str, n)));
    dy = -(height() - descent());
    h = height();
  }

 private:
  static XftFont* Primary() { return static_cast<XftFont*>(fl_xftfont); }

  // ASCII, which every face has, and text with no current face go straight to the toolkit; the
  // rest is split into runs, which finds out whether any character needs another face.
  static bool MayNeedFallback(const char* str, int n) {
    return str != nullptr && n > 0 && Primary() != nullptr &&
           !IsAscii(std::string_view(str, static_cast<std::size_t>(n)));
  }

  // Whether a character of the text is missing from the current face: only the ink extents ask,
  // as they are the toolkit's own unless another face draws a part.
  bool NeedsFallback(const char* str, int n) {
    if (!MayNeedFallback(str, n)) return false;
    XftFont* primary = Primary();
    std::string_view rest(str, static_cast<std::size_t>(n));
    while (!rest.empty()) {
      const Utf8Character character = DecodeUtf8(rest);
      if (character.well_formed && !XftCharExists(display_, primary, character.code_point)) {
        return true;
      }
      rest.remove_prefix(character.size);
    }
    return false;
  }

  // Calls `visit` for each run of characters that one face draws, in order.
  template <typename Visit>
  void ForEachRun(const char* str, int n, Visit&& visit) {
    XftFont* primary = Primary();
    // Looked up at the first character the current face lacks: fontconfig's sort is not asked
    // for text the face covers.
    FallbackFaces* fallbacks = nullptr;
    std::string_view rest(str, static_cast<std::size_t>(n));
    const char* run_start = str;
    XftFont* run_face = nullptr;
    while (!rest.empty()) {
      const Utf8Character character = DecodeUtf8(rest);
      XftFont* face = nullptr;
      // Ill-formed bytes and characters no face has stay with the toolkit, which draws them
      // as it always has.
      if (character.well_formed && character.code_point >= 0x80 &&
          !XftCharExists(display_, primary, character.code_point)) {
        if (fallbacks == nullptr) fallbacks = &FallbacksOf(primary);
        face = fallbacks->For(character.code_point);
      }
      if (face != run_face && rest.data() != run_start) {
        visit(Run{std::string_view(run_start, static_cast<std::size_t>(rest.data() - run_start)),
                  run_face});
        run_start = rest.data();
      }
      run_face = face;
      rest.remove_prefix(character.size);
    }
    visit(Run{std::string_view(run_start, static_cast<std::size_t>(rest.data() - run_start)),
              run_face});
  }

  double RunWidth(const Run& run) {
    if (run.face == nullptr) {
      return Fl_Xlib_Graphics_Driver::width(run.text.data(), static_cast<int>(run.text.size()));
    }
    XGlyphInfo extents;
    XftTextExtentsUtf8(display_, run.face, reinterpret_cast<const FcChar8*>(run.text.data()),
                       static_cast<int>(run.text.size()), &extents);
    return extents.xOff;
  }

  // Draws `run` into the current window or offscreen through `draw`, which it makes if need be.
  void DrawWith(XftDraw*& draw, const Run& run, int x, int y) {
    Fl_Region clip = fl_clip_region();
    if (clip != nullptr && XEmptyRegion(clip)) return;
    if (draw == nullptr) draw = XftDrawCreate(display_, fl_window, fl_visual->visual, fl_colormap);
    if (draw == nullptr) return;
    XftDrawSetClip(draw, clip);
    uchar r = 0;
    uchar g = 0;
    uchar b = 0;
    const Fl_Color current = Fl_Graphics_Driver::color();
    Fl::get_color(current, r, g, b);
    XftColor colour;
    colour.pixel = fl_xpixel(current);
    colour.color.red = static_cast<unsigned short>(r * 0x101);
    colour.color.green = static_cast<unsigned short>(g * 0x101);
    colour.color.blue = static_cast<unsigned short>(b * 0x101);
    colour.color.alpha = 0xffff;
    XftDrawStringUtf8(draw, &colour, run.face, x, y,
                      reinterpret_cast<const FcChar8*>(run.text.data()),
                      static_cast<int>(run.text.size()));
  }

  FallbackFaces& FallbacksOf(XftFont* primary) {
    return faces_.try_emplace(primary, display_, primary).first->second;
  }

  Display* display_;
  // The toolkit's own driver, which this one stands in for: it made it at start-up and it holds
  // its faces. Put back when this one goes.
  Fl_Graphics_Driver* replaced_;
  // The faces that stand in for each primary face met so far; they stay open for the session.
  std::map<XftFont*, FallbackFaces> faces_;
};

FallbackText::FallbackText(Display* display) {
  Fl_Display_Device* device = Fl_Display_Device::display_device();
  driver_ = std::make_unique<Driver>(display, device->driver());
  device->driver(driver_.get());
  device->set_current();
}

FallbackText::~FallbackText() {
  Fl_Display_Device* device = Fl_Display_Device::display_device();
  if (device->driver() != driver_.get()) return;
  // A driver keeps the last clip region a window's flush gave it, and frees it only when given
  // the next one; it is given none before it goes.
  if (fl_graphics_driver == driver_.get()) fl_clip_region(nullptr);
  device->driver(driver_->Replaced());
  device->set_current();
}

}  // namespace platform::fltk
