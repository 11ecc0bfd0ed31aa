#include "platform/fltk/controls/static_label.h"

#include <FL/fl_draw.H>

#include "platform/fltk/controls/widget_peer.h"
#include "platform/fltk/toolkit_entry.h"

namespace platform::fltk {

void StaticLabel::draw() {
  CallFromToolkit([this] {
    draw_box();
    fl_font(labelfont(), labelsize());
    fl_color(labelcolor());
    fl_draw(label(), x(), y(), w(), h(), FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE);
  });
}

std::unique_ptr<ControlPeer> MakeStaticLabelPeer(TStaticText& label, Display* display) {
  auto* widget = new StaticLabel(label.Left(), label.Top(), label.Width(), label.Height());
  widget->color(ToolkitColor(clBtnFace));
  widget->copy_label(LabelText(ControlText(label.Caption(), label.Font().charset)).c_str());
  ApplyFont(display, *widget, label.Font());
  return std::make_unique<WidgetPeer>(*widget, display);
}

}  // namespace platform::fltk
