// Every character drawn: text the current face lacks is drawn from a face fontconfig picks for
// those characters, as Pango and Qt do.
//
// FLTK 1.3 draws a string with one Xft face, so characters that face lacks show as its
// missing-glyph box even where another installed face has them. The display's drawing driver
// is replaced by one that splits a string into runs by the face that has each character: the
// current face's runs go to the toolkit as before, the others are drawn and measured with the
// first face of fontconfig's sorted fallback list for the current face (same size) that has
// them. Widths come from the same runs, so carets and selections land on what is drawn. Text
// the current face covers whole, as all ASCII text does, goes to the toolkit unchanged. Height
// and descent stay the current face's; there is no shaping, no combining and no right-to-left.
#pragma once

#include <X11/Xlib.h>

#include <memory>

namespace platform::fltk {

// Makes the drawing driver of the toolkit's display (`display`) the fallback one while alive, and
// puts the toolkit's own back when destroyed. Make it after the toolkit has opened `display` and
// before anything is drawn.
class FallbackText {
 public:
  explicit FallbackText(Display* display);
  ~FallbackText();
  FallbackText(const FallbackText&) = delete;
  FallbackText& operator=(const FallbackText&) = delete;

 private:
  class Driver;
  std::unique_ptr<Driver> driver_;
};

}  // namespace platform::fltk
