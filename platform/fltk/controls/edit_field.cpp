#include "platform/fltk/controls/edit_field.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>

#include "platform/fltk/fonts.h"
#include "platform/fltk/session.h"
#include "platform/fltk/toolkit_entry.h"
#include "platform/forms/accessible_names.h"
#include "platform/text/single_line.h"

namespace platform::fltk {
namespace {

// The ways the toolkit's input field asks for a selection: Ctrl+V, Shift+Insert, the middle
// button, and a drop.
bool IsPasteRequest(int event) {
  if (event == FL_DND_RELEASE) return true;
  if (event == FL_PUSH) return Fl::event_button() == FL_MIDDLE_MOUSE;
  if (event != FL_KEYBOARD) return false;
  const int key = Fl::event_key();
  const int state = Fl::event_state();
  return ((state & FL_CTRL) && key == 'v') || ((state & FL_SHIFT) && key == FL_Insert);
}

}  // namespace

Field::~Field() {
  guard_.Forget(*this);
  input_.Forget(*this);
}

// As in a GTK entry, a click into the field or the keyboard going elsewhere ends a composition
// first, as the input method's reset leaves it.
int Field::handle(int event) {
  return CallFromToolkit(
      [this, event] {
        if (IsPasteRequest(event)) guard_.ExpectPaste(*this, max_bytes_);
        switch (event) {
          case FL_KEYBOARD: {
            const std::string* input_method_text = input_.KeyText(fl_xevent);
            if (input_method_text != nullptr || Fl::event_length() > 0) {
              return HandleTyped(input_method_text);
            }
            break;
          }
          case FL_PASTE:
            return HandlePaste();
          case FL_PUSH:
            input_.EndCompositionIn(*this);
            break;
          case FL_FOCUS: {
            const int taken = Fl_Input::handle(event);
            if (taken) input_.FieldFocused(*this);
            return taken;
          }
          case FL_UNFOCUS:
            input_.FieldUnfocused(*this);
            break;
          default:
            break;
        }
        return Fl_Input::handle(event);
      },
      1);
}

void Field::draw() {
  CallFromToolkit([this] {
    const Composition* composition = input_.CompositionIn(*this);
    if (composition != nullptr) {
      DrawComposition(*composition);
      return;
    }
    drew_composition_ = false;
    Fl_Input::draw();
    if (Fl::focus() != this) return;
    fl_font(textfont(), textsize());
    ReportCaret(static_cast<int>(fl_width(value(), position()) + 0.5) - xscroll());
  });
}

void Field::ReportCaret(int caret_x) {
  const Fl_Boxtype frame = box();
  const int inside_y = y() + Fl::box_dy(frame);
  const int inside_h = h() - Fl::box_dh(frame);
  const int line_top = inside_y + (inside_h - fl_height()) / 2;
  input_.CaretAt(*this, x() + Fl::box_dx(frame) + 1 + caret_x, line_top + fl_height());
}

void Field::Commit(std::string_view text) {
  if (readonly()) return;
  const std::string line = FieldLineText(text, max_bytes_);
  if (line.empty()) return;
  replace(position(), mark(), line.data(), static_cast<int>(line.size()));
}

// Keysyms that stand for surrogates or numbers past Unicode reach us as bytes that are not
// UTF-8; typed as they come, the field would hold text nothing else can read. The input method
// reads every key's text; the toolkit, without it, only Latin keysyms'.
int Field::HandleTyped(const std::string* input_method_text) {
  const std::string_view typed =
      input_method_text != nullptr
          ? std::string_view(*input_method_text)
          : std::string_view(Fl::event_text(), static_cast<std::size_t>(Fl::event_length()));
  std::string clean = WellFormedPrefix(typed, typed.size() * 3);
  if (clean == typed && input_method_text == nullptr) return Fl_Input::handle(FL_KEYBOARD);
  return HandleWithText(FL_KEYBOARD, clean);
}

// A paste, the toolkit's or the guard's, and a drop alike keep to one line of well-formed UTF-8
// no longer than the field holds: line breaks and tabs become spaces, other control characters
// go, and invalid bytes become U+FFFD.
int Field::HandlePaste() {
  const std::string_view pasted(Fl::event_text() != nullptr ? Fl::event_text() : "",
                                static_cast<std::size_t>(std::max(Fl::event_length(), 0)));
  std::string line = FieldLineText(pasted, max_bytes_);
  if (line == pasted) return Fl_Input::handle(FL_PASTE);
  return HandleWithText(FL_PASTE, line);
}

int Field::HandleWithText(int event, std::string& text) {
  char* const saved_text = Fl::e_text;
  const int saved_length = Fl::e_length;
  Fl::e_text = text.data();
  Fl::e_length = static_cast<int>(text.size());
  const int handled = Fl_Input::handle(event);
  Fl::e_text = saved_text;
  Fl::e_length = saved_length;
  return handled;
}

void EditPeer::SetText(std::string_view text) {
  ++text_writes_;
  input_.value(text.data(), static_cast<int>(text.size()));
}

std::string EditPeer::Text() const { return std::string(input_.value(), input_.size()); }

std::unique_ptr<WidgetPeer> MakeEditPeer(TEdit& edit, Session& session) {
  // A character takes at most four bytes; the field itself enforces the character limit.
  auto* widget =
      new Field(edit.Left(), edit.Top(), edit.Width(), edit.Height(),
                static_cast<std::size_t>(edit.MaxLength()) * 4, session.Pastes(), session.Input());
  const ToolkitFont font = session.Faces().For(edit.Font());
  widget->textfont(font.face);
  widget->textsize(font.size);
  widget->maximum_size(edit.MaxLength());
  widget->when(FL_WHEN_NEVER);
  const std::string text = edit.Text();
  widget->value(text.data(), static_cast<int>(text.size()));
  auto peer = std::make_unique<EditPeer>(*widget, session.XDisplay());
  peer->SetAccessibleName(AccessibleFieldName(edit.Owner(), edit));
  return peer;
}

}  // namespace platform::fltk
