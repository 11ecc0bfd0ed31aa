// A form's push button: the toolkit button and the peer of a TButton.
#pragma once

#include <FL/Fl_Button.H>
#include <X11/Xlib.h>

#include <memory>

#include "platform/forms/controls.h"

namespace platform::fltk {

// Space presses a focused button in the toolkit already; Return does too here, as on desktops.
class PushButton final : public Fl_Button {
 public:
  PushButton(int x, int y, int w, int h) : Fl_Button(x, y, w, h) {}
  int handle(int event) override;
};

// Makes `button`'s widget in the toolkit's current group, pressing it clicks `button`.
std::unique_ptr<ControlPeer> MakePushButtonPeer(TButton& button, Display* display);

}  // namespace platform::fltk
