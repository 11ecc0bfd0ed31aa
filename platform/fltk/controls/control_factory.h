// The one place that turns a form's control into the toolkit widget and peer of its class.
#pragma once

#include <X11/Xlib.h>

#include <memory>

#include "platform/fltk/controls/widget_peer.h"
#include "platform/forms/controls.h"

namespace platform::fltk {

class Session;

// Makes `control`'s widget in the toolkit's current group (the form's window) and returns its
// peer. Peers repaint on the session's connection, load their fonts with it, and image controls
// draw through its painter; `session` must outlive the widget.
std::unique_ptr<WidgetPeer> MakeControlPeer(TControl& control, Session& session);

}  // namespace platform::fltk
