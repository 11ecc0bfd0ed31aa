// How the program's windows meet a window manager: what they are called, their icon, where
// their frame goes, and which of them are dialogs.
#pragma once

#include <FL/Fl_Window.H>
#include <X11/Xlib.h>

namespace platform::fltk {

// The class every window of the program carries ("rgb-test", "Rgb-test"): the desktop entry's
// StartupWMClass names it, whatever the binary is called.
inline constexpr char kWindowClass[] = "rgb-test";

// Gives every window made from now on the program's class and icon.
void SetProgramIdentity();

enum class WindowRole { kMain, kDialog };

// Shows `window` on the toolkit's connection `display` with its frame's top-left corner at the
// window's position when a window manager frames it (the client area there when none does). A
// dialog is typed as one, and is transient for `owner` when the owner is shown.
void ShowTopLevel(Display* display, Fl_Window& window, WindowRole role, Fl_Window* owner = nullptr);

}  // namespace platform::fltk
