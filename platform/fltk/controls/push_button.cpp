/*
 * Turns clicks, Return and outside press requests into one toolkit callback, which calls Click on
 * the form's button. Keyboard presses run the callback at once from handle, while PressLater
 * queues PressNow as a timeout. The callback holds the TButton's address, so that object must be
 * alive whenever the widget is pressed.
 */
#include "platform/fltk/controls/push_button.h"

#include <FL/Fl.H>

#include "platform/fltk/controls/widget_peer.h"
#include "platform/fltk/session.h"
#include "platform/fltk/toolkit_entry.h"

namespace platform::fltk {
namespace {

class PushButtonPeer final : public WidgetPeer {
 public:
  PushButtonPeer(PushButton& button, Display* display)
      : WidgetPeer(button, display, accessibility::AccessibleKind::kPushButton), button_(button) {}
  void PressLater() const override { button_.PressLater(); }

 private:
  PushButton& button_;
};

}  // namespace

// A queued press holds this button's raw address; left in place, it would run on a destroyed
// widget.
PushButton::~PushButton() { Fl::remove_timeout(PressNow, this); }

void PushButton::PressLater() { Fl::add_timeout(0.0, PressNow, this); }

void PushButton::PressNow(void* data) {
  CallFromToolkit([data] {
    auto* button = static_cast<PushButton*>(data);
    // Checked when the timeout runs, since the button may have been disabled after the press was
    // queued.
    if (button->active_r()) button->do_callback();
  });
}

int PushButton::handle(int event) {
  return CallFromToolkit(
      [this, event] {
        if (event == FL_KEYBOARD && Fl::focus() == this &&
            (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
          do_callback();
          return 1;
        }
        return Fl_Button::handle(event);
      },
      1);
}

std::unique_ptr<WidgetPeer> MakePushButtonPeer(TButton& button, Session& session) {
  auto* widget = new PushButton(button.Left(), button.Top(), button.Width(), button.Height());
  // The label is copied because the string from LabelText is gone after this statement.
  widget->copy_label(LabelText(button.Caption()).c_str());
  ApplyFont(session.Faces(), *widget, button.Font());
  widget->callback(
      [](Fl_Widget*, void* data) {
        CallFromToolkit([data] { static_cast<TButton*>(data)->Click(); });
      },
      &button);
  auto peer = std::make_unique<PushButtonPeer>(*widget, session.XDisplay());
  peer->SetAccessibleName(button.Caption());
  return peer;
}

}  // namespace platform::fltk
