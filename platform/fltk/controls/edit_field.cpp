#include "platform/fltk/controls/edit_field.h"

#include <FL/Fl.H>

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

Field::~Field() { guard_.Forget(*this); }

int Field::handle(int event) {
  return CallFromToolkit(
      [this, event] {
        if (IsPasteRequest(event)) guard_.ExpectPaste(*this, max_bytes_);
        if (event == FL_KEYBOARD && Fl::event_length() > 0) return HandleTyped();
        if (event == FL_PASTE) return HandlePaste();
        return Fl_Input::handle(event);
      },
      1);
}

// Keysyms that stand for surrogates or numbers past Unicode reach us as bytes that are not
// UTF-8; typed as they come, the field would hold text nothing else can read.
int Field::HandleTyped() {
  const std::string_view typed(Fl::event_text(), static_cast<std::size_t>(Fl::event_length()));
  std::string clean = WellFormedPrefix(typed, typed.size() * 3);
  if (clean == typed) return Fl_Input::handle(FL_KEYBOARD);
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
  auto* widget = new Field(edit.Left(), edit.Top(), edit.Width(), edit.Height(),
                           static_cast<std::size_t>(edit.MaxLength()) * 4, session.Pastes());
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
