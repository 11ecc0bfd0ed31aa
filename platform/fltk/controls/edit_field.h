// A form's single-line edit field: the toolkit input, whose pastes go through the paste guard,
// whose typed text is cleaned to UTF-8 and which draws the input method's composition at its
// caret; and the peer of a TEdit.
#pragma once

#include <FL/Fl_Input.H>
#include <X11/Xlib.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/fltk/composition.h"
#include "platform/fltk/controls/widget_peer.h"
#include "platform/fltk/input_method.h"
#include "platform/fltk/paste_guard.h"
#include "platform/forms/controls.h"

namespace platform::fltk {

class Field final : public Fl_Input {
 public:
  // `max_bytes` bounds what one paste or commit may bring in; `guard` reads the pastes the
  // toolkit would get wrong, `input` is the input method; both must outlive the field.
  Field(int x, int y, int w, int h, std::size_t max_bytes, PasteGuard& guard, InputMethod& input)
      : Fl_Input(x, y, w, h), max_bytes_(max_bytes), guard_(guard), input_(input) {}
  ~Field() override;

  int handle(int event) override;
  void draw() override;

  // Puts the input method's commit in place of the selection, or at the caret, kept to what a
  // paste may bring: one line of well-formed UTF-8 no longer than the field holds.
  void Commit(std::string_view text);
  // What the input method is composing in the field, drawn at position() but not part of
  // value(), or nullptr when it composes nothing here.
  const Composition* Composing() const noexcept { return input_.CompositionIn(*this); }

 private:
  int HandleTyped(const std::string* input_method_text);
  int HandlePaste();
  // Hands `event` to the toolkit's field with `text` as the event's text.
  int HandleWithText(int event, std::string& text);
  // The box, the text with the composition at the caret, and the input method's caret
  // (edit_field_composition.cpp).
  void DrawComposition(const Composition& composition);
  // Tells the input method where the caret is, `caret_x` from the text's left edge in the
  // field's inside.
  void ReportCaret(int caret_x);

  std::size_t max_bytes_;
  PasteGuard& guard_;
  InputMethod& input_;
  // The composition's horizontal scroll, in pixels, kept from one drawing to the next while it
  // shows; it starts where the field's own stands.
  int composition_scroll_ = 0;
  bool drew_composition_ = false;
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
