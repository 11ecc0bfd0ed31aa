#include "platform/fltk/form_window.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <vector>

#include "platform/fltk/controls/control_factory.h"
#include "platform/fltk/controls/widget_peer.h"
#include "platform/fltk/session.h"
#include "platform/fltk/toolkit_entry.h"
#include "platform/fltk/top_level_window.h"
#include "platform/forms/accessible_names.h"

namespace platform::fltk {
namespace {

using accessibility::AccessibleControl;

// Screen readers see the window while its peer exists, and never its widgets after.
class FormWindowPeer final : public FormPeer, public accessibility::AccessibleWindow {
 public:
  FormWindowPeer(std::unique_ptr<FormWindow> window, Session& session,
                 std::vector<const AccessibleControl*> controls)
      : window_(std::move(window)), session_(session), controls_(std::move(controls)) {
    session_.Accessibility().AddWindow(*this);
  }
  ~FormWindowPeer() override {
    session_.Accessibility().RemoveWindow(*this);
    session_.Input().WindowGoing(*window_);
    window_->hide();
  }
  void Show() override { ShowTopLevel(session_.XDisplay(), *window_, WindowRole::kMain); }
  void Hide() override { window_->hide(); }
  Fl_Window& Window() const noexcept override { return *window_; }
  std::string Caption() const override { return window_->Form().Caption(); }
  std::span<const AccessibleControl* const> Controls() const noexcept override { return controls_; }

 private:
  std::unique_ptr<FormWindow> window_;
  Session& session_;
  std::vector<const AccessibleControl*> controls_;
};

}  // namespace

FormWindow::FormWindow(TForm& form, Session& session)
    : Fl_Window(form.Left(), form.Top(), form.ClientWidth(), form.ClientHeight()),
      form_(form),
      session_(session) {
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
  session_.Accessibility().FirstFrameShown();
  session_.Input().OpenAfterFirstFrame();
}

void FormWindow::OnCloseRequest(Fl_Widget*, void* data) {
  CallFromToolkit([data] {
    // The toolkit sends Escape down the close path; on a desktop Escape does not close a
    // main window.
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
    static_cast<FormWindow*>(data)->form_.Close();
  });
}

std::unique_ptr<FormPeer> MakeFormWindow(TForm& form, Session& session) {
  auto window = std::make_unique<FormWindow>(form, session);
  // The toolkit's Tab key follows child order, so children go in by Tab order; controls that
  // take no focus sort first and are never visited.
  std::vector<TControl*> by_tab_order(form.Controls().begin(), form.Controls().end());
  std::stable_sort(
      by_tab_order.begin(), by_tab_order.end(),
      [](const TControl* a, const TControl* b) { return a->TabOrder() < b->TabOrder(); });
  window->begin();
  std::vector<WidgetPeer*> peers;
  for (TControl* control : by_tab_order) {
    std::unique_ptr<WidgetPeer> peer = MakeControlPeer(*control, session);
    peers.push_back(peer.get());
    control->AttachPeer(std::move(peer));
  }
  window->end();
  // A field is labelled, for screen readers, by the peer of the static text that names it, and
  // belongs to the button that heads its group.
  const auto peer_of = [&](const TControl* control) {
    const auto found = std::find(by_tab_order.begin(), by_tab_order.end(), control);
    return peers[static_cast<std::size_t>(found - by_tab_order.begin())];
  };
  for (std::size_t i = 0; i < by_tab_order.size(); ++i) {
    if (by_tab_order[i]->Class() != ControlClass::TEdit) continue;
    if (const TStaticText* label = LabelOf(form, *by_tab_order[i])) {
      peers[i]->SetLabelledBy(peer_of(label));
    }
    if (const TButton* head = GroupHeadOf(form, *by_tab_order[i])) {
      peers[i]->SetGroupHead(peer_of(head));
    }
  }
  return std::make_unique<FormWindowPeer>(
      std::move(window), session,
      std::vector<const AccessibleControl*>(peers.begin(), peers.end()));
}

Fl_Window* WindowOf(const TForm& form) {
  auto* peer = dynamic_cast<FormWindowPeer*>(form.Peer());
  return peer != nullptr ? &peer->Window() : nullptr;
}

}  // namespace platform::fltk
