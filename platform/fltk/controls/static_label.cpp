/*
 * Draws a caption over its own background and repaints it by damaging its area of the window, not
 * just the widget. SetText and Repaint both go through Invalidate; SetText leaves the drawing to
 * the toolkit's next flush, while Repaint flushes and waits for the server.
 */
#include "platform/fltk/controls/static_label.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstring>

#include "platform/fltk/controls/widget_peer.h"
#include "platform/fltk/session.h"
#include "platform/fltk/toolkit_entry.h"
#include "platform/forms/accessible_names.h"

namespace platform::fltk {

namespace {

// Repaints the label together with everything else in its area: the window's background and any
// neighbour's text that reaches into it, in the window's order.
class LabelPeer final : public WidgetPeer {
 public:
  LabelPeer(Fl_Widget& widget, Display* display)
      : WidgetPeer(widget, display, accessibility::AccessibleKind::kLabel) {}
  void SetText(std::string_view text) override {
    WidgetPeer::SetText(text);
    Invalidate();
  }
  void Invalidate() override {
    Fl_Window* window = widget_.window();
    // Outside a window there is no area to damage, so the request is dropped.
    if (window == nullptr) return;
    window->damage(FL_DAMAGE_EXPOSE, widget_.x(), widget_.y(), widget_.w(), widget_.h());
  }
  void Repaint() override {
    Invalidate();
    Fl::flush();
    XSync(display_, False);
  }
};

}  // namespace

void StaticLabel::draw() {
  CallFromToolkit([this] {
    const char* text = label() != nullptr ? label() : "";
    fl_font(labelfont(), labelsize());
    const int blanks = static_cast<int>(std::strspn(text, " "));
    // The strip under leading blanks is left unfilled, so a neighbour's text reaching into it
    // stays visible. With a width of 100 and blanks measuring 8 pixels, the fill starts at x() + 8
    // and is 92 wide. The bound by w() keeps that width from going negative.
    const int text_left = std::min(static_cast<int>(fl_width(text, blanks) + 0.5), w());
    fl_color(color());
    fl_rectf(x() + text_left, y(), w() - text_left, h());
    fl_color(labelcolor());
    fl_draw(text, x(), y(), w(), h(), FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE);
  });
}

std::unique_ptr<WidgetPeer> MakeStaticLabelPeer(TStaticText& label, Session& session) {
  auto* widget = new StaticLabel(label.Left(), label.Top(), label.Width(), label.Height());
  widget->color(ToolkitColor(clBtnFace));
  widget->copy_label(LabelText(ControlText(label.Caption(), label.Font().charset)).c_str());
  ApplyFont(session.Faces(), *widget, label.Font());
  auto peer = std::make_unique<LabelPeer>(*widget, session.XDisplay());
  peer->SetAccessibleName(StaticTextName(label));
  return peer;
}

}  // namespace platform::fltk
