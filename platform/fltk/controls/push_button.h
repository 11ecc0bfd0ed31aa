// A form's push button: the toolkit button and the peer of a TButton.
#pragma once

#include <FL/Fl_Button.H>
#include <X11/Xlib.h>

#include <memory>

#include "platform/fltk/controls/widget_peer.h"
#include "platform/forms/controls.h"

namespace platform::fltk {

// Space presses a focused button in the toolkit already; Return does too here, as on desktops.
class PushButton final : public Fl_Button {
 public:
  PushButton(int x, int y, int w, int h) : Fl_Button(x, y, w, h) {}
  ~PushButton() override;
  int handle(int event) override;

  // A press asked for from outside (a screen reader) runs from the loop, as a click's does.
  void PressLater();

 private:
  static void PressNow(void* data);
};

// Makes `button`'s widget in the toolkit's current group, pressing it clicks `button`.
std::unique_ptr<WidgetPeer> MakePushButtonPeer(TButton& button, Session& session);

}  // namespace platform::fltk
