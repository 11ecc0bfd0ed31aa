#include "platform/fltk/controls/widget_peer.h"

#include <FL/Fl.H>

#include "platform/fltk/fonts.h"

namespace platform::fltk {

std::string LabelText(std::string_view text) {
  std::string label;
  label.reserve(text.size());
  for (const char c : text) {
    if (c == '@' || c == '&') label += c;
    label += c;
  }
  return label;
}

Fl_Color ToolkitColor(TColor color) {
  // The face colour of controls is the toolkit's background colour, which the backend sets to
  // it. As that colour index it becomes the nearest grey the screen offers, as the buttons'
  // faces do; as an RGB value an 8-bit screen would round it into the toolkit's colour cube,
  // to white.
  if (color == clBtnFace) return FL_BACKGROUND_COLOR;
  const COLORREF rgb = ColorToRGB(color);
  return fl_rgb_color(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

void ApplyFont(Fonts& fonts, Fl_Widget& widget, const TFont& font) {
  const ToolkitFont toolkit_font = fonts.For(font);
  widget.labelfont(toolkit_font.face);
  widget.labelsize(toolkit_font.size);
  widget.labelcolor(ToolkitColor(font.color));
}

void WidgetPeer::SetText(std::string_view text) { widget_.copy_label(LabelText(text).c_str()); }

std::string WidgetPeer::Text() const { return widget_.label() ? widget_.label() : ""; }

void WidgetPeer::Invalidate() { widget_.redraw(); }

void WidgetPeer::Repaint() {
  widget_.redraw();
  Fl::flush();
  XSync(display_, False);
}

}  // namespace platform::fltk
