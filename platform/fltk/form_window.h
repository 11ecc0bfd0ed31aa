// The toolkit window of a form: a top-level window holding one widget per control, and the
// form's peer over it.
#pragma once

#include <FL/Fl_Window.H>
#include <X11/Xlib.h>

#include <memory>

#include "platform/fltk/image_painter.h"
#include "platform/forms/form.h"

namespace platform::fltk {

// A form's window. Its close box closes the form; it paints its own background.
class FormWindow final : public Fl_Window {
 public:
  explicit FormWindow(TForm& form);

  TForm& Form() { return form_; }

  void draw() override;
  // The first frame reaches the screen in one piece: drawn whole into a pixmap, then copied in
  // one request, so nobody sees a window without its captions. Later frames draw directly.
  void flush() override;

 private:
  static void OnCloseRequest(Fl_Widget*, void* data);

  TForm& form_;
  bool shown_first_frame_ = false;
};

// Makes the hidden window of `form` on `display` with one widget per control, in Tab order, and
// attaches the control peers. `painter` draws every image control and must outlive the window.
std::unique_ptr<FormPeer> MakeFormWindow(TForm& form, Display* display, ImagePainter& painter);

// The toolkit window of a realised form, or nullptr.
Fl_Window* WindowOf(const TForm& form);

}  // namespace platform::fltk
