// The toolkit window of a form and the widgets of its controls.
#pragma once

#include <FL/Fl_Window.H>

#include <memory>

#include "platform/fltk/image_painter.h"
#include "platform/forms/form.h"

namespace platform::fltk {

// Makes the hidden window of `form` with one widget per control, in Tab order, and attaches
// the control peers. `painter` draws every image control and must outlive the window.
std::unique_ptr<FormPeer> MakeFormWindow(TForm& form, ImagePainter& painter);

// Closes a form whose window another client destroyed; once per process.
void WatchForDestroyedWindows();

// The toolkit window of a realised form, or nullptr.
Fl_Window* WindowOf(const TForm& form);

// `text` as a toolkit label shows it: '@' and '&' are literal, not symbols or shortcuts.
std::string LabelText(std::string_view text);

}  // namespace platform::fltk
