// The root of the program's accessible tree and ATK's hooks into it: the application object (named
// after the program) whose children are the windows' frames, and the AtkUtil functions the AT-SPI
// bridge asks for the root and for its event listeners.
#pragma once

#include "platform/fltk/accessibility/accessible_host.h"

namespace platform::fltk::accessibility {

// Makes the tree of the host's windows and starts the AT-SPI bridge on it; once per process.
void StartBridge(const Host& host);

// Reports focus and text changes to the bridge; does nothing before it started.
void NoticeChanges();

}  // namespace platform::fltk::accessibility
