// The one place that turns a form's control into the toolkit widget and peer of its class.
#pragma once

#include <X11/Xlib.h>

#include <memory>

#include "platform/fltk/image_painter.h"
#include "platform/forms/controls.h"

namespace platform::fltk {

// Makes `control`'s widget in the toolkit's current group (the form's window) and returns its
// peer. Peers repaint on `display`; image controls draw through `painter`, which must outlive
// the widget.
std::unique_ptr<ControlPeer> MakeControlPeer(TControl& control, Display* display,
                                             ImagePainter& painter);

}  // namespace platform::fltk
