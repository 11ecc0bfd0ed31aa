// A form's static text: a label drawn from the control's own left edge, and the peer of a
// TStaticText.
#pragma once

#include <FL/Fl_Widget.H>
#include <X11/Xlib.h>

#include <memory>

#include "platform/fltk/controls/widget_peer.h"
#include "platform/forms/controls.h"

namespace platform::fltk {

// Static text starts at the control's own left edge, as desktop labels do; the toolkit's box
// labels keep a 3-pixel margin, which pushes text into the next control once the layout is
// scaled. The label paints its background in its colour from where its text starts: blanks
// that open a caption move the text, not the background, so a neighbour's text may reach under
// them (the notice's sign reaches under the blank that opens the line beside it). Its peer
// repaints it with its window's area, so what shows there is drawn whole.
class StaticLabel final : public Fl_Widget {
 public:
  StaticLabel(int x, int y, int w, int h) : Fl_Widget(x, y, w, h) { box(FL_NO_BOX); }
  void draw() override;
};

// Makes `label`'s widget in the toolkit's current group, showing its caption in its font.
std::unique_ptr<WidgetPeer> MakeStaticLabelPeer(TStaticText& label, Session& session);

}  // namespace platform::fltk
