// Watches the desktop's accessibility status (org.a11y.Status on the session bus) without
// starting anything: the bus launcher is never activated by us, the properties are read
// asynchronously when it is there, and changes are followed while the program runs.
#pragma once

namespace platform::fltk::accessibility {

// Calls `on_enabled` once, the first time IsEnabled or ScreenReaderEnabled is true. Returns
// false when the session bus cannot be named (nothing is then watched).
bool WatchAccessibilityStatus(void (*on_enabled)());

}  // namespace platform::fltk::accessibility
