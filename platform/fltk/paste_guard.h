// Pastes into edit fields, read from the X selection by us rather than by the toolkit.
//
// FLTK 1.3.8 crashes inside its own selection handling when a paste of about a megabyte
// arrives. The guard sees the raw X events first: it reads at most what the field can hold,
// follows incremental (INCR) transfers to their end while keeping only that much, and hands
// the text to the field as an ordinary paste event.
#pragma once

#include <FL/Fl_Widget.H>
#include <X11/Xlib.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::fltk {

// Installs the guard's system event handler for the toolkit's connection `display`; once per
// process.
void InstallPasteGuard(Display* display);

// Tells the guard that `field` is about to ask for a selection and takes at most `max_bytes`.
// Called by a field just before the toolkit sends the request.
void ExpectPaste(Fl_Widget& field, std::size_t max_bytes);

// Forgets `field` (it is being destroyed).
void ForgetPasteTarget(const Fl_Widget& field);

// The longest prefix of `text` (at most `max_bytes` bytes) that ends on a whole UTF-8
// character, with every invalid byte replaced by U+FFFD.
std::string CleanPastedText(std::string_view text, std::size_t max_bytes);

}  // namespace platform::fltk
