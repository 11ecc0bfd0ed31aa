// A form's single-line edit field: the toolkit input, whose pastes go through the paste guard
// and whose typed text is cleaned to UTF-8, and the peer of a TEdit.
#pragma once

#include <FL/Fl_Input.H>
#include <X11/Xlib.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/fltk/controls/widget_peer.h"
#include "platform/fltk/paste_guard.h"
#include "platform/forms/controls.h"

namespace platform::fltk {

class Field final : public Fl_Input {
 public:
  // `max_bytes` bounds what one paste may bring in; `guard` reads the pastes the toolkit would
  // get wrong and must outlive the field.
  Field(int x, int y, int w, int h, std::size_t max_bytes, PasteGuard& guard)
      : Fl_Input(x, y, w, h), max_bytes_(max_bytes), guard_(guard) {}
  ~Field() override;

  int handle(int event) override;

 private:
  int HandleTyped();
  int HandlePaste();
  // Hands `event` to the toolkit's field with `text` as the event's text.
  int HandleWithText(int event, std::string& text);

  std::size_t max_bytes_;
  PasteGuard& guard_;
};

// The field's text is its value, not its label.
class EditPeer final : public WidgetPeer {
 public:
  EditPeer(Fl_Input& input, Display* display)
      : WidgetPeer(input, display, accessibility::AccessibleKind::kEditField), input_(input) {}
  void SetText(std::string_view text) override;
  std::string Text() const override;
  unsigned long TextWrites() const noexcept override { return text_writes_; }

 private:
  Fl_Input& input_;
  unsigned long text_writes_ = 0;
};

// Makes `edit`'s field in the toolkit's current group, holding `edit`'s text.
std::unique_ptr<WidgetPeer> MakeEditPeer(TEdit& edit, Session& session);

}  // namespace platform::fltk
