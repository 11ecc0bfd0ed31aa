// The toolkit window of a form: a top-level window holding one widget per control, and the
// form's peer over it.
#pragma once

#include <FL/Fl_Window.H>
#include <X11/Xlib.h>

#include <memory>

#include "platform/forms/form.h"

namespace platform::fltk {

class Session;

// A form's window. Its close box closes the form; it paints its own background.
class FormWindow final : public Fl_Window {
 public:
  // `session` must outlive the window.
  FormWindow(TForm& form, Session& session);

  TForm& Form() { return form_; }

  void draw() override;
  // The first frame reaches the screen in one piece: drawn whole into a pixmap, then copied in
  // one request, so nobody sees a window without its captions. Later frames draw directly.
  void flush() override;

 private:
  static void OnCloseRequest(Fl_Widget*, void* data);

  TForm& form_;
  Session& session_;
  bool shown_first_frame_ = false;
};

// Makes the hidden window of `form` on the session's connection with one widget per control, in
// Tab order, and attaches the control peers. `session` must outlive the window.
std::unique_ptr<FormPeer> MakeFormWindow(TForm& form, Session& session);

// The toolkit window of a realised form, or nullptr.
Fl_Window* WindowOf(const TForm& form);

}  // namespace platform::fltk
