#include "platform/fltk/accessibility_module/controls/edit_field_accessible.h"

#include <FL/Fl_Input.H>

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/fltk/accessibility_module/widget_accessible.h"

struct RgbEditFieldAccessible {
  RgbWidgetAccessible parent;
  // What screen readers were last told the field holds, and where its caret was.
  std::string* told_text;
  int told_caret;
};
struct RgbEditFieldAccessibleClass {
  RgbWidgetAccessibleClass parent_class;
};

namespace platform::fltk {
namespace {

RgbEditFieldAccessible* Self(gpointer object) {
  return reinterpret_cast<RgbEditFieldAccessible*>(object);
}

Fl_Input* InputOf(gpointer object) {
  const accessibility::AccessibleControl* field = accessibility::ControlOf(ATK_OBJECT(object));
  // The kind was checked when the object was made: an edit field's widget is an input.
  return field != nullptr ? static_cast<Fl_Input*>(&field->Widget()) : nullptr;
}

std::string_view TextOf(const Fl_Input& input) {
  return {input.value(), static_cast<std::size_t>(input.size())};
}

glong CharacterCount(std::string_view text) {
  return g_utf8_strlen(text.data(), static_cast<gssize>(text.size()));
}

// The byte offset of character `offset`, clamped to the text.
std::size_t ByteOffset(std::string_view text, glong offset) {
  if (offset <= 0) return 0;
  if (offset >= CharacterCount(text)) return text.size();
  return static_cast<std::size_t>(g_utf8_offset_to_pointer(text.data(), offset) - text.data());
}

glong CharacterOffset(std::string_view text, std::size_t byte_offset) {
  byte_offset = std::min(byte_offset, text.size());
  return g_utf8_pointer_to_offset(text.data(), text.data() + byte_offset);
}

gchar* Copy(std::string_view text) { return g_strndup(text.data(), text.size()); }

gchar* GetText(AtkText* object, gint start, gint end) {
  const Fl_Input* input = InputOf(object);
  if (input == nullptr) return nullptr;
  const std::string_view text = TextOf(*input);
  const std::size_t from = ByteOffset(text, start);
  const std::size_t to = end < 0 ? text.size() : ByteOffset(text, end);
  return Copy(text.substr(from, to > from ? to - from : 0));
}

gint GetCharacterCount(AtkText* object) {
  const Fl_Input* input = InputOf(object);
  return input != nullptr ? static_cast<gint>(CharacterCount(TextOf(*input))) : 0;
}

gint GetCaretOffset(AtkText* object) {
  const Fl_Input* input = InputOf(object);
  if (input == nullptr) return -1;
  return static_cast<gint>(
      CharacterOffset(TextOf(*input), static_cast<std::size_t>(input->position())));
}

gboolean SetCaretOffset(AtkText* object, gint offset) {
  Fl_Input* input = InputOf(object);
  if (input == nullptr) return FALSE;
  const int position = static_cast<int>(ByteOffset(TextOf(*input), offset));
  input->position(position, position);
  return TRUE;
}

gunichar GetCharacterAtOffset(AtkText* object, gint offset) {
  const Fl_Input* input = InputOf(object);
  if (input == nullptr) return 0;
  const std::string_view text = TextOf(*input);
  if (offset < 0 || offset >= CharacterCount(text)) return 0;
  return g_utf8_get_char(text.data() + ByteOffset(text, offset));
}

// The field holds one line: a line, sentence or paragraph is the whole text; a word or a
// character is the one at `offset`, words being separated by spaces.
gchar* GetStringAtOffset(AtkText* object, gint offset, AtkTextGranularity granularity, gint* start,
                         gint* end) {
  *start = *end = 0;
  const Fl_Input* input = InputOf(object);
  if (input == nullptr) return nullptr;
  const std::string_view text = TextOf(*input);
  const gint count = static_cast<gint>(CharacterCount(text));
  offset = std::clamp(offset, 0, count);
  if (granularity == ATK_TEXT_GRANULARITY_CHAR) {
    *start = offset;
    *end = std::min(offset + 1, count);
  } else if (granularity == ATK_TEXT_GRANULARITY_WORD) {
    const std::size_t at = ByteOffset(text, offset);
    const std::size_t space_before = text.substr(0, at).rfind(' ');
    const std::size_t word_begin = space_before == std::string_view::npos ? 0 : space_before + 1;
    const std::size_t word_end = std::min(text.find(' ', at), text.size());
    *start = static_cast<gint>(CharacterOffset(text, word_begin));
    *end = static_cast<gint>(CharacterOffset(text, word_end));
  } else {
    *end = count;
  }
  return GetText(object, *start, *end);
}

gint GetSelectionCount(AtkText* object) {
  const Fl_Input* input = InputOf(object);
  return input != nullptr && input->mark() != input->position() ? 1 : 0;
}

gchar* GetSelection(AtkText* object, gint number, gint* start, gint* end) {
  *start = *end = 0;
  const Fl_Input* input = InputOf(object);
  if (input == nullptr || number != 0 || input->mark() == input->position()) return nullptr;
  const std::string_view text = TextOf(*input);
  const auto [from, to] = std::minmax(input->mark(), input->position());
  *start = static_cast<gint>(CharacterOffset(text, static_cast<std::size_t>(from)));
  *end = static_cast<gint>(CharacterOffset(text, static_cast<std::size_t>(to)));
  return GetText(object, *start, *end);
}

void TextInit(AtkTextIface* iface) {
  iface->get_text = GetText;
  iface->get_character_count = GetCharacterCount;
  iface->get_caret_offset = GetCaretOffset;
  iface->set_caret_offset = SetCaretOffset;
  iface->get_character_at_offset = GetCharacterAtOffset;
  iface->get_string_at_offset = GetStringAtOffset;
  iface->get_n_selections = GetSelectionCount;
  iface->get_selection = GetSelection;
}

// Edits from a screen reader go through the field as typing would, within its length limit;
// the events that report them come from the next change check, like those of typed text.
void SetTextContents(AtkEditableText* object, const gchar* text) {
  Fl_Input* input = InputOf(object);
  if (input == nullptr || text == nullptr) return;
  input->replace(0, input->size(), text);
}

void InsertText(AtkEditableText* object, const gchar* text, gint length, gint* position) {
  Fl_Input* input = InputOf(object);
  if (input == nullptr || text == nullptr) return;
  const std::size_t at = ByteOffset(TextOf(*input), *position);
  const int bytes = length < 0 ? static_cast<int>(std::strlen(text)) : length;
  input->replace(static_cast<int>(at), static_cast<int>(at), text, bytes);
  *position = GetCaretOffset(ATK_TEXT(object));
}

void DeleteText(AtkEditableText* object, gint start, gint end) {
  Fl_Input* input = InputOf(object);
  if (input == nullptr) return;
  const std::string_view text = TextOf(*input);
  const std::size_t from = ByteOffset(text, start);
  const std::size_t to = end < 0 ? text.size() : ByteOffset(text, end);
  if (to > from) input->replace(static_cast<int>(from), static_cast<int>(to), nullptr);
}

void EditableTextInit(AtkEditableTextIface* iface) {
  iface->set_text_contents = SetTextContents;
  iface->insert_text = InsertText;
  iface->delete_text = DeleteText;
}

AtkStateSet* RefStateSet(AtkObject* object);

}  // namespace
}  // namespace platform::fltk

G_DEFINE_TYPE_WITH_CODE(RgbEditFieldAccessible, rgb_edit_field_accessible,
                        rgb_widget_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, platform::fltk::TextInit)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_EDITABLE_TEXT,
                                                  platform::fltk::EditableTextInit))

static void rgb_edit_field_accessible_init(RgbEditFieldAccessible* self) {
  self->told_text = new std::string;
  self->told_caret = 0;
}

static void FinalizeEditField(GObject* object) {
  delete platform::fltk::Self(object)->told_text;
  G_OBJECT_CLASS(rgb_edit_field_accessible_parent_class)->finalize(object);
}

static void rgb_edit_field_accessible_class_init(RgbEditFieldAccessibleClass* type) {
  G_OBJECT_CLASS(type)->finalize = FinalizeEditField;
  ATK_OBJECT_CLASS(type)->ref_state_set = platform::fltk::RefStateSet;
}

namespace platform::fltk {
namespace {

AtkStateSet* RefStateSet(AtkObject* object) {
  AtkStateSet* states =
      ATK_OBJECT_CLASS(rgb_edit_field_accessible_parent_class)->ref_state_set(object);
  const Fl_Input* input = InputOf(object);
  if (input != nullptr) {
    atk_state_set_add_state(states, ATK_STATE_SINGLE_LINE);
    if (!input->readonly() && input->active_r()) {
      atk_state_set_add_state(states, ATK_STATE_EDITABLE);
    }
  }
  return states;
}

}  // namespace

AtkObject* NewEditFieldAccessible(const accessibility::AccessibleControl& field, AtkObject* parent,
                                  int index) {
  AtkObject* object = accessibility::NewWidgetAccessible(rgb_edit_field_accessible_get_type(),
                                                         field, parent, index, ATK_ROLE_TEXT);
  const Fl_Input* input = InputOf(object);
  *Self(object)->told_text = TextOf(*input);
  Self(object)->told_caret = GetCaretOffset(ATK_TEXT(object));
  return object;
}

void NoticeEditFieldChanges(AtkObject* field) {
  const Fl_Input* input = InputOf(field);
  if (input == nullptr) return;
  RgbEditFieldAccessible* self = Self(field);
  const std::string_view text = TextOf(*input);
  if (text != *self->told_text) {
    // Reported as the whole text replaced: that is what a run's result is, and a screen reader
    // then reads the new text as one.
    const std::string old_text = std::exchange(*self->told_text, std::string(text));
    if (!old_text.empty()) {
      g_signal_emit_by_name(field, "text-remove", 0, static_cast<gint>(CharacterCount(old_text)),
                            old_text.c_str());
    }
    if (!text.empty()) {
      g_signal_emit_by_name(field, "text-insert", 0, static_cast<gint>(CharacterCount(text)),
                            self->told_text->c_str());
    }
  }
  const gint caret = GetCaretOffset(ATK_TEXT(field));
  if (caret != self->told_caret) {
    self->told_caret = caret;
    g_signal_emit_by_name(field, "text-caret-moved", caret);
  }
}

}  // namespace platform::fltk
