// Toolkit fonts for the class library's TFont.
#pragma once

#include <FL/Enumerations.H>
#include <X11/Xlib.h>

#include "platform/forms/font.h"

namespace platform::fltk {

struct ToolkitFont {
  Fl_Font face;
  Fl_Fontsize size;
};

// Registers the face ResolveFontFace picks for `font` with the toolkit on first use, loaded on
// the toolkit's connection `display`.
ToolkitFont FontFor(Display* display, const TFont& font);

}  // namespace platform::fltk
