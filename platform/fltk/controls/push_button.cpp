/*
 * Lets Return and the keypad's Enter press a focused button, and carries each press to the form's
 * button. The key runs the same widget callback as the toolkit's own click, so both end in
 * Click().
 */
#include "platform/fltk/controls/push_button.h"

#include <FL/Fl.H>

#include "platform/fltk/controls/widget_peer.h"
#include "platform/fltk/toolkit_entry.h"

namespace platform::fltk {

int PushButton::handle(int event) {
  return CallFromToolkit(
      [this, event] {
        if (event == FL_KEYBOARD && Fl::focus() == this &&
            (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
          do_callback();
          // Returning 1 marks the key as used, so the toolkit offers it to no other widget.
          return 1;
        }
        return Fl_Button::handle(event);
      },
      1);
}

std::unique_ptr<ControlPeer> MakePushButtonPeer(TButton& button, Display* display) {
  auto* widget = new PushButton(button.Left(), button.Top(), button.Width(), button.Height());
  widget->copy_label(LabelText(button.Caption()).c_str());
  ApplyFont(display, *widget, button.Font());
  // The callback keeps a bare pointer, so `button` must outlive the widget's last press.
  widget->callback(
      [](Fl_Widget*, void* data) {
        CallFromToolkit([data] { static_cast<TButton*>(data)->Click(); });
      },
      &button);
  return std::make_unique<WidgetPeer>(*widget, display);
}

}  // namespace platform::fltk
