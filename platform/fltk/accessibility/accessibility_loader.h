// Serves screen readers when the desktop asks for it. Once the first frame is on screen, and only
// when a session bus exists and NO_AT_BRIDGE is not 1, the desktop's accessibility status is
// watched (status_watch.h); the first time it is on, the accessibility module (ATK, the AT-SPI
// bridge, GLib) is loaded and started. Nothing is loaded or spawned otherwise.
#pragma once

#include <X11/Xlib.h>

#include <string>

#include "platform/fltk/accessibility/accessible_host.h"

namespace platform::fltk::accessibility {

// Whether the environment allows accessibility at all: NO_AT_BRIDGE is not "1", and a session bus
// is named (DBUS_SESSION_BUS_ADDRESS) or sits at its standard place ($XDG_RUNTIME_DIR/bus).
bool SessionCouldAskForAccessibility();

// Remembers the connection and the program's name for the module; call once the display is open.
void PrepareAccessibility(Display* display, std::string program_name);

// Called when a window's first frame is on screen: the first call schedules the module's load.
void FirstFrameShown();

// Windows that screen readers may see. A window is added when its peer exists and removed
// before its widgets are destroyed.
void AddAccessibleWindow(const AccessibleWindow& window);
void RemoveAccessibleWindow(const AccessibleWindow& window);

}  // namespace platform::fltk::accessibility
