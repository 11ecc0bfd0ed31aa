// Xlib for the benchmarks. X.h names the pointer buttons Button1 to Button5 as macros, and the
// test window has members of those names, so the macros go once Xlib is in: include this
// before shell/test_window.h wherever both are needed.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#undef Button1
#undef Button2
#undef Button3
#undef Button4
#undef Button5
