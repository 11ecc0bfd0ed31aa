#include "platform/fltk/form_window.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <vector>

#include "platform/fltk/controls/control_factory.h"
#include "platform/fltk/controls/widget_peer.h"
#include "platform/fltk/toolkit_entry.h"
#include "platform/fltk/top_level_window.h"

namespace platform::fltk {
namespace {

class FormWindowPeer final : public FormPeer {
 public:
  FormWindowPeer(std::unique_ptr<FormWindow> window, Display* display)
      : window_(std::move(window)), display_(display) {}
  ~FormWindowPeer() override { window_->hide(); }
  void Show() override { ShowTopLevel(display_, *window_, WindowRole::kMain); }
  void Hide() override { window_->hide(); }
  Fl_Window& Window() { return *window_; }

 private:
  std::unique_ptr<FormWindow> window_;
  Display* display_;
};

}  // namespace

FormWindow::FormWindow(TForm& form)
    : Fl_Window(form.Left(), form.Top(), form.ClientWidth(), form.ClientHeight()), form_(form) {
  copy_label(form.Caption().c_str());
  color(ToolkitColor(clBtnFace));
  // No box: the toolkit then gives the X window no background, so mapping it shows nothing
  // of its own until the first frame below is copied in; draw() paints the background.
  box(FL_NO_BOX);
  callback(OnCloseRequest, this);
}

void FormWindow::draw() {
  if ((damage() & ~FL_DAMAGE_CHILD) != 0) {
    fl_color(color());
    fl_rectf(0, 0, w(), h());
  }
  Fl_Window::draw();
}

void FormWindow::flush() {
  if (shown_first_frame_) {
    Fl_Window::flush();
    return;
  }
  shown_first_frame_ = true;
  make_current();
  const Fl_Offscreen frame = fl_create_offscreen(w(), h());
  {
    fl_begin_offscreen(frame);
    damage(FL_DAMAGE_ALL);
    draw();
    fl_end_offscreen();
  }
  fl_copy_offscreen(0, 0, w(), h(), frame, 0, 0);
  fl_delete_offscreen(frame);
}

void FormWindow::OnCloseRequest(Fl_Widget*, void* data) {
  CallFromToolkit([data] {
    // The toolkit sends Escape down the close path; on a desktop Escape does not close a
    // main window.
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
    static_cast<FormWindow*>(data)->form_.Close();
  });
}

std::unique_ptr<FormPeer> MakeFormWindow(TForm& form, Display* display, ImagePainter& painter) {
  auto window = std::make_unique<FormWindow>(form);
  // The toolkit's Tab key follows child order, so children go in by Tab order; controls that
  // take no focus sort first and are never visited.
  std::vector<TControl*> by_tab_order(form.Controls().begin(), form.Controls().end());
  std::stable_sort(
      by_tab_order.begin(), by_tab_order.end(),
      [](const TControl* a, const TControl* b) { return a->TabOrder() < b->TabOrder(); });
  window->begin();
  for (TControl* control : by_tab_order) {
    control->AttachPeer(MakeControlPeer(*control, display, painter));
  }
  window->end();
  return std::make_unique<FormWindowPeer>(std::move(window), display);
}

Fl_Window* WindowOf(const TForm& form) {
  auto* peer = dynamic_cast<FormWindowPeer*>(form.Peer());
  return peer != nullptr ? &peer->Window() : nullptr;
}

}  // namespace platform::fltk
