// What the widgets of all controls share: the peer of a control shown by one toolkit widget, and
// how the class library's texts, colours and fonts become the toolkit's.
#pragma once

#include <FL/Enumerations.H>
#include <FL/Fl_Widget.H>
#include <X11/Xlib.h>

#include <string>
#include <string_view>

#include "platform/forms/backend.h"
#include "platform/forms/font.h"
#include "platform/graphics/tcolor.h"

namespace platform::fltk {

// `text` as a toolkit label shows it: '@' and '&' are literal, not symbols or shortcuts.
std::string LabelText(std::string_view text);

// The toolkit's colour for `color`; the controls' face colour is the toolkit's background.
Fl_Color ToolkitColor(TColor color);

// Gives `widget`'s label the face, size and colour of `font`, loaded on `display`.
void ApplyFont(Display* display, Fl_Widget& widget, const TFont& font);

// A control's peer over its widget, which the widget's window owns. Text is the widget's label;
// a synchronous repaint waits on `display` until the server has drawn it.
class WidgetPeer : public ControlPeer {
 public:
  WidgetPeer(Fl_Widget& widget, Display* display) : widget_(widget), display_(display) {}
  void SetText(std::string_view text) override;
  std::string Text() const override;
  void Invalidate() override;
  void Repaint() override;

 protected:
  Fl_Widget& widget_;
  Display* display_;
};

}  // namespace platform::fltk
