// Serves GLib's default main context from the toolkit's event loop, so D-Bus requests are
// answered while the window waits for input, and nothing wakes the program while idle.
#pragma once

namespace platform::fltk::accessibility {

// Starts serving; `after_each_turn` runs after every turn in which GLib dispatched something
// (a request may have changed what the controls show), and once per loop turn anyway. What it
// throws goes to `keep_failure`, called from a catch block, and not through the toolkit.
void ServeGlibFromToolkit(void (*after_each_turn)(), void (*keep_failure)() noexcept);

}  // namespace platform::fltk::accessibility
