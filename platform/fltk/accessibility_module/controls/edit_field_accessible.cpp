// Sections: the field's text as characters; ATK's text calls (text, units, caret, geometry,
// attributes, selections); its editable-text calls (text from a screen reader, cleaned as a paste
// is); the object's type; reporting changes.
#include "platform/fltk/accessibility_module/controls/edit_field_accessible.h"

#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "platform/fltk/accessibility_module/controls/text_units.h"
#include "platform/fltk/accessibility_module/widget_accessible.h"
#include "platform/text/single_line.h"

struct RgbEditFieldAccessible {
  RgbWidgetAccessible parent;
  // What screen readers were last told the field holds, where its caret and selection were, and
  // how many times the program had written the field by then.
  std::string* told_text;
  int told_caret;
  int told_selection_start;
  int told_selection_end;
  bool told_focused;
  unsigned long told_writes;
};
struct RgbEditFieldAccessibleClass {
  RgbWidgetAccessibleClass parent_class;
};

namespace platform::fltk {
namespace {

using accessibility::TextRange;
using accessibility::TextUnits;

RgbEditFieldAccessible* Self(gpointer object) {
  return reinterpret_cast<RgbEditFieldAccessible*>(object);
}

Fl_Input* InputOf(gpointer object) {
  const accessibility::AccessibleControl* field = accessibility::ControlOf(ATK_OBJECT(object));
  // The kind was checked when the object was made: an edit field's widget is an input.
  return field != nullptr ? static_cast<Fl_Input*>(&field->Widget()) : nullptr;
}

std::string_view TextOf(const Fl_Input& input) {
  return {input.value(), static_cast<std::size_t>(std::max(input.size(), 0))};
}

// An empty text too is a text, not NULL (g_strndup's answer for a view without data).
gchar* Copy(std::string_view text) {
  return text.empty() ? g_strdup("") : g_strndup(text.data(), text.size());
}

// The text of `range`, with the range handed back through `start` and `end`.
gchar* Unit(const TextUnits& units, TextRange range, gint* start, gint* end) {
  *start = range.start;
  *end = range.end;
  return Copy(units.Slice(range));
}

// The toolkit's selection, mark and caret, in characters and in order. A field out of focus
// shows none, whatever it keeps for when the focus comes back.
TextRange Selection(const Fl_Input& input, const TextUnits& units) {
  if (Fl::focus() != &input) {
    const int caret =
        units.CharacterOffset(static_cast<std::size_t>(std::max(input.position(), 0)));
    return {caret, caret};
  }
  const auto [from, to] = std::minmax({input.mark(), input.position()});
  return {units.CharacterOffset(static_cast<std::size_t>(std::max(from, 0))),
          units.CharacterOffset(static_cast<std::size_t>(std::max(to, 0)))};
}

gchar* GetText(AtkText* object, gint start, gint end) {
  const Fl_Input* input = InputOf(object);
  if (input == nullptr) return nullptr;
  const TextUnits units(TextOf(*input));
  return Copy(units.Slice({start, end < 0 ? units.CharacterCount() : end}));
}

// The unit of `kind` that `find` picks around `offset`, handed back with its range.
template <typename Kind>
gchar* UnitAround(AtkText* object, gint offset, Kind kind,
                  TextRange (TextUnits::*find)(int, Kind) const, gint* start, gint* end) {
  *start = *end = 0;
  const Fl_Input* input = InputOf(object);
  if (input == nullptr) return nullptr;
  const TextUnits units(TextOf(*input));
  return Unit(units, (units.*find)(offset, kind), start, end);
}

gchar* GetTextAtOffset(AtkText* object, gint offset, AtkTextBoundary boundary, gint* start,
                       gint* end) {
  return UnitAround(object, offset, boundary, &TextUnits::At, start, end);
}

gchar* GetTextBeforeOffset(AtkText* object, gint offset, AtkTextBoundary boundary, gint* start,
                           gint* end) {
  return UnitAround(object, offset, boundary, &TextUnits::Before, start, end);
}

gchar* GetTextAfterOffset(AtkText* object, gint offset, AtkTextBoundary boundary, gint* start,
                          gint* end) {
  return UnitAround(object, offset, boundary, &TextUnits::After, start, end);
}

gchar* GetStringAtOffset(AtkText* object, gint offset, AtkTextGranularity granularity, gint* start,
                         gint* end) {
  return UnitAround(object, offset, granularity, &TextUnits::StringAt, start, end);
}

gint GetCharacterCount(AtkText* object) {
  const Fl_Input* input = InputOf(object);
  return input != nullptr ? TextUnits(TextOf(*input)).CharacterCount() : 0;
}

gint GetCaretOffset(AtkText* object) {
  const Fl_Input* input = InputOf(object);
  if (input == nullptr) return -1;
  return TextUnits(TextOf(*input))
      .CharacterOffset(static_cast<std::size_t>(std::max(input->position(), 0)));
}

gboolean SetCaretOffset(AtkText* object, gint offset) {
  Fl_Input* input = InputOf(object);
  if (input == nullptr) return FALSE;
  const int position = static_cast<int>(TextUnits(TextOf(*input)).ByteOffset(offset));
  input->position(position, position);
  return TRUE;
}

gunichar GetCharacterAtOffset(AtkText* object, gint offset) {
  const Fl_Input* input = InputOf(object);
  return input != nullptr ? TextUnits(TextOf(*input)).CharacterAt(offset) : 0;
}

// Where the field draws its text: the toolkit's input draws it 3 pixels in from its box's inner
// edge, scrolled left by the part that does not fit, on one line centred in the box.
struct TextGeometry {
  int x;       // where the text's first character would start, in window coordinates
  int y;       // the line's top
  int height;  // the line's height
};

// How far the toolkit has scrolled the text left to keep the caret in view. It keeps that to
// its subclasses; a using-declaration in one hands out the member itself.
int ScrolledBy(const Fl_Input& input) {
  struct Scroll : Fl_Input {
    using Fl_Input_::xscroll;
  };
  return (input.*(&Scroll::xscroll))();
}

TextGeometry GeometryOf(const Fl_Input& input) {
  fl_font(input.textfont(), input.textsize());
  const int inner_y = input.y() + Fl::box_dy(input.box());
  const int inner_h = input.h() - Fl::box_dh(input.box());
  const int height = fl_height();
  return {input.x() + Fl::box_dx(input.box()) + 3 - ScrolledBy(input),
          inner_y + (inner_h - height) / 2, height};
}

int WidthOf(std::string_view text) {
  return text.empty() ? 0 : static_cast<int>(fl_width(text.data(), static_cast<int>(text.size())));
}

// The window's origin in the coordinates asked for; false when the field is not on screen.
bool Origin(const Fl_Input& input, AtkCoordType coordinates, int* x, int* y) {
  *x = *y = 0;
  Fl_Window* window = input.window();
  if (window == nullptr || !window->shown()) return false;
  if (coordinates != ATK_XY_SCREEN) return true;
  return accessibility::WindowOrigin(*window, x, y);
}

void GetCharacterExtents(AtkText* object, gint offset, gint* x, gint* y, gint* width, gint* height,
                         AtkCoordType coordinates) {
  *x = *y = *width = *height = -1;
  const Fl_Input* input = InputOf(object);
  int origin_x = 0;
  int origin_y = 0;
  if (input == nullptr || !Origin(*input, coordinates, &origin_x, &origin_y)) return;
  const TextUnits units(TextOf(*input));
  if (offset < 0 || offset > units.CharacterCount()) return;
  const TextGeometry line = GeometryOf(*input);
  *x = origin_x + line.x + WidthOf(units.Slice({0, offset}));
  *y = origin_y + line.y;
  *width = WidthOf(units.Slice({offset, offset + 1}));
  *height = line.height;
}

void GetRangeExtents(AtkText* object, gint start, gint end, AtkCoordType coordinates,
                     AtkTextRectangle* rectangle) {
  rectangle->x = rectangle->y = rectangle->width = rectangle->height = -1;
  const Fl_Input* input = InputOf(object);
  int origin_x = 0;
  int origin_y = 0;
  if (input == nullptr || !Origin(*input, coordinates, &origin_x, &origin_y)) return;
  const TextUnits units(TextOf(*input));
  const int count = units.CharacterCount();
  start = std::clamp(start, 0, count);
  end = end < 0 ? count : std::clamp(end, start, count);
  const TextGeometry line = GeometryOf(*input);
  rectangle->x = origin_x + line.x + WidthOf(units.Slice({0, start}));
  rectangle->y = origin_y + line.y;
  rectangle->width = WidthOf(units.Slice({start, end}));
  rectangle->height = line.height;
}

gint GetOffsetAtPoint(AtkText* object, gint x, gint y, AtkCoordType coordinates) {
  const Fl_Input* input = InputOf(object);
  int origin_x = 0;
  int origin_y = 0;
  if (input == nullptr || !Origin(*input, coordinates, &origin_x, &origin_y)) return -1;
  const TextUnits units(TextOf(*input));
  const TextGeometry line = GeometryOf(*input);
  const int left = origin_x + line.x;
  const int top = origin_y + line.y;
  if (y < top || y >= top + line.height || x < left) return -1;
  // The character whose box holds x.
  for (int offset = 0; offset < units.CharacterCount(); ++offset) {
    if (x < left + WidthOf(units.Slice({0, offset + 1}))) return offset;
  }
  return -1;
}

// The field's text has one look throughout: one run, and no attributes beyond the defaults.
AtkAttributeSet* GetRunAttributes(AtkText* object, gint offset, gint* start, gint* end) {
  *start = *end = 0;
  const Fl_Input* input = InputOf(object);
  if (input == nullptr) return nullptr;
  const int count = TextUnits(TextOf(*input)).CharacterCount();
  if (offset < 0 || offset > count) return nullptr;
  *end = count;
  return nullptr;
}

AtkAttributeSet* Attribute(AtkAttributeSet* set, AtkTextAttribute name, std::string value) {
  auto* attribute = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
  attribute->name = g_strdup(atk_text_attribute_get_name(name));
  attribute->value = g_strdup(value.c_str());
  return g_slist_prepend(set, attribute);
}

AtkAttributeSet* GetDefaultAttributes(AtkText* object) {
  const Fl_Input* input = InputOf(object);
  if (input == nullptr) return nullptr;
  // The face's name as a person reads it ("DejaVu Sans"), not as the toolkit keeps it.
  int style = 0;
  const char* face = Fl::get_font_name(input->textfont(), &style);
  AtkAttributeSet* set = nullptr;
  if (face != nullptr && face[0] != '\0') set = Attribute(set, ATK_TEXT_ATTR_FAMILY_NAME, face);
  set = Attribute(set, ATK_TEXT_ATTR_EDITABLE, input->readonly() ? "false" : "true");
  return set;
}

gint GetSelectionCount(AtkText* object) {
  const Fl_Input* input = InputOf(object);
  if (input == nullptr) return 0;
  const TextRange selection = Selection(*input, TextUnits(TextOf(*input)));
  return selection.end > selection.start ? 1 : 0;
}

gchar* GetSelection(AtkText* object, gint number, gint* start, gint* end) {
  *start = *end = 0;
  const Fl_Input* input = InputOf(object);
  if (input == nullptr || number != 0) return nullptr;
  const TextUnits units(TextOf(*input));
  const TextRange selection = Selection(*input, units);
  if (selection.end <= selection.start) return nullptr;
  return Unit(units, selection, start, end);
}

// The one selection a field has: set from `start` to `end`, the caret at the end.
gboolean SetSelection(AtkText* object, gint number, gint start, gint end) {
  Fl_Input* input = InputOf(object);
  if (input == nullptr || number != 0) return FALSE;
  const TextUnits units(TextOf(*input));
  input->position(static_cast<int>(units.ByteOffset(end)),
                  static_cast<int>(units.ByteOffset(start)));
  return TRUE;
}

gboolean AddSelection(AtkText* object, gint start, gint end) {
  return GetSelectionCount(object) == 0 && SetSelection(object, 0, start, end);
}

gboolean RemoveSelection(AtkText* object, gint number) {
  Fl_Input* input = InputOf(object);
  if (input == nullptr || number != 0 || GetSelectionCount(ATK_TEXT(object)) == 0) return FALSE;
  input->position(input->position(), input->position());
  return TRUE;
}

void TextInit(AtkTextIface* iface) {
  iface->get_text = GetText;
  iface->get_text_at_offset = GetTextAtOffset;
  iface->get_text_before_offset = GetTextBeforeOffset;
  iface->get_text_after_offset = GetTextAfterOffset;
  iface->get_string_at_offset = GetStringAtOffset;
  iface->get_character_count = GetCharacterCount;
  iface->get_caret_offset = GetCaretOffset;
  iface->set_caret_offset = SetCaretOffset;
  iface->get_character_at_offset = GetCharacterAtOffset;
  iface->get_character_extents = GetCharacterExtents;
  iface->get_range_extents = GetRangeExtents;
  iface->get_offset_at_point = GetOffsetAtPoint;
  iface->get_run_attributes = GetRunAttributes;
  iface->get_default_attributes = GetDefaultAttributes;
  iface->get_n_selections = GetSelectionCount;
  iface->get_selection = GetSelection;
  iface->set_selection = SetSelection;
  iface->add_selection = AddSelection;
  iface->remove_selection = RemoveSelection;
}

// Text from a screen reader is outside input, taken as a paste is: never more than the string
// really holds, one line, no control characters, no more than the field holds. Then it goes
// through the field as typing would, within the field's character limit; the events that report
// it come from the next change check, like those of typed text.
bool Editable(const Fl_Input& input) { return !input.readonly() && input.active_r(); }

std::size_t ByteLimit(const Fl_Input& input) {
  // A character takes at most four bytes.
  return static_cast<std::size_t>(std::max(input.maximum_size(), 0)) * 4;
}

// Replaces bytes `from` to `to` with `text`, cut to the whole characters the field still has room
// for under its limit.
void Replace(Fl_Input& input, std::size_t from, std::size_t to, std::string text) {
  const TextUnits units(TextOf(input));
  const int removed = units.CharacterOffset(to) - units.CharacterOffset(from);
  const int room = std::max(input.maximum_size() - (units.CharacterCount() - removed), 0);
  const TextUnits inserted(text);
  if (inserted.CharacterCount() > room) text.resize(inserted.ByteOffset(room));
  if (to <= from && text.empty()) return;
  // The toolkit takes a length of 0 to mean "up to the zero byte": an empty text is no text.
  input.replace(static_cast<int>(from), static_cast<int>(to), text.empty() ? nullptr : text.data(),
                static_cast<int>(text.size()));
}

void SetTextContents(AtkEditableText* object, const gchar* text) {
  Fl_Input* input = InputOf(object);
  if (input == nullptr || text == nullptr || !Editable(*input)) return;
  Replace(*input, 0, static_cast<std::size_t>(input->size()),
          FieldLineText(std::string_view(text, strnlen(text, ByteLimit(*input) + 4)),
                        ByteLimit(*input)));
}

// `length` counts characters, as every offset here does (a client that counts bytes claims at
// least as many); a negative one takes the whole string. Either way the string's own end bounds
// it: a claim past it reads nothing beyond.
void InsertText(AtkEditableText* object, const gchar* text, gint length, gint* position) {
  Fl_Input* input = InputOf(object);
  if (input == nullptr || text == nullptr || position == nullptr || !Editable(*input)) return;
  const std::size_t limit = ByteLimit(*input);
  const std::string_view sent(text, strnlen(text, limit + 4));
  const TextUnits sent_units(sent);
  const std::string_view claimed =
      length < 0 ? sent : sent_units.Slice({0, std::min(length, sent_units.CharacterCount())});
  const TextUnits units(TextOf(*input));
  const int at = std::clamp(*position, 0, units.CharacterCount());
  const std::size_t byte = units.ByteOffset(at);
  Replace(*input, byte, byte, FieldLineText(claimed, limit));
  *position = TextUnits(TextOf(*input))
                  .CharacterOffset(static_cast<std::size_t>(std::max(input->position(), 0)));
}

void DeleteText(AtkEditableText* object, gint start, gint end) {
  Fl_Input* input = InputOf(object);
  if (input == nullptr || !Editable(*input)) return;
  const TextUnits units(TextOf(*input));
  const std::size_t from = units.ByteOffset(start);
  const std::size_t to = end < 0 ? units.ByteOffset(units.CharacterCount()) : units.ByteOffset(end);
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
  self->told_selection_start = self->told_selection_end = 0;
  self->told_focused = false;
  self->told_writes = 0;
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
    if (Editable(*input)) atk_state_set_add_state(states, ATK_STATE_EDITABLE);
  }
  return states;
}

void Remember(RgbEditFieldAccessible* self, const Fl_Input& input,
              const accessibility::AccessibleControl& field) {
  const TextUnits units(TextOf(input));
  *self->told_text = TextOf(input);
  self->told_caret = units.CharacterOffset(static_cast<std::size_t>(std::max(input.position(), 0)));
  const TextRange selection = Selection(input, units);
  self->told_selection_start = selection.start;
  self->told_selection_end = selection.end;
  self->told_focused = Fl::focus() == &input;
  self->told_writes = field.TextWrites();
}

void Emit(AtkObject* field, const char* signal, int start, std::string_view text) {
  if (text.empty()) return;
  const std::string copy(text);
  g_signal_emit_by_name(field, signal, start, TextUnits(copy).CharacterCount(), copy.c_str());
}

}  // namespace

AtkObject* NewEditFieldAccessible(const accessibility::AccessibleControl& field, AtkObject* parent,
                                  int index) {
  AtkObject* object = accessibility::NewWidgetAccessible(rgb_edit_field_accessible_get_type(),
                                                         field, parent, index, ATK_ROLE_TEXT);
  Remember(Self(object), *InputOf(object), field);
  return object;
}

bool NoticeEditFieldChanges(AtkObject* field) {
  const accessibility::AccessibleControl* control = accessibility::ControlOf(field);
  const Fl_Input* input = InputOf(field);
  if (control == nullptr || input == nullptr) return false;
  RgbEditFieldAccessible* self = Self(field);
  const std::string old_text = *self->told_text;
  const int old_caret = self->told_caret;
  const TextRange old_selection{self->told_selection_start, self->told_selection_end};
  const bool was_focused = self->told_focused;
  const bool written = control->TextWrites() != self->told_writes;
  Remember(self, *input, *control);
  const std::string_view text = TextOf(*input);
  if (text != old_text) {
    const TextUnits before(old_text);
    const TextUnits after(text);
    if (written) {
      // A run's result replaces the whole text, and a screen reader reads it as one.
      Emit(field, "text-remove", 0, old_text);
      Emit(field, "text-insert", 0, text);
    } else {
      // An edit changes one stretch: what lies between the common start and the common end.
      int prefix = 0;
      const int shorter = std::min(before.CharacterCount(), after.CharacterCount());
      while (prefix < shorter &&
             before.Slice({prefix, prefix + 1}) == after.Slice({prefix, prefix + 1})) {
        ++prefix;
      }
      int suffix = 0;
      while (
          suffix < shorter - prefix &&
          before.Slice({before.CharacterCount() - suffix - 1, before.CharacterCount() - suffix}) ==
              after.Slice({after.CharacterCount() - suffix - 1, after.CharacterCount() - suffix})) {
        ++suffix;
      }
      Emit(field, "text-remove", prefix, before.Slice({prefix, before.CharacterCount() - suffix}));
      Emit(field, "text-insert", prefix, after.Slice({prefix, after.CharacterCount() - suffix}));
    }
  }
  if (self->told_caret != old_caret)
    g_signal_emit_by_name(field, "text-caret-moved", self->told_caret);
  // Only a selection changed within the focused field is one the user made. The focus coming or
  // going changes what the field shows (all selected, or nothing), and the screen reader reads
  // that with the focus; an event for it would be read late, against the field as it is by then
  // ("Text unselected." after the Tab that left it).
  if (was_focused && self->told_focused &&
      (self->told_selection_start != old_selection.start ||
       self->told_selection_end != old_selection.end)) {
    g_signal_emit_by_name(field, "text-selection-changed");
  }
  return written;
}

}  // namespace platform::fltk
