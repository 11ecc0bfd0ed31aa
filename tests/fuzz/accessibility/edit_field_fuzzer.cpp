// A screen reader's calls on an edit field, in any order with any arguments, through the
// field's text and editable-text entry points over a real toolkit field (no display needed):
// the field always holds one line of well-formed UTF-8 without control characters, no longer
// than its limit; every text handed back is the field's own text at the offsets handed back.
#include <FL/Fl_Input.H>
#include <atk/atk.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fltk/accessibility/accessible_host.h"
#include "platform/fltk/accessibility_module/controls/edit_field_accessible.h"
#include "platform/fltk/accessibility_module/controls/text_units.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

using platform::fltk::accessibility::AccessibleControl;
using platform::fltk::accessibility::AccessibleKind;
using platform::fltk::accessibility::TextUnits;

constexpr int kLimit = 64;  // characters; small, so the limit is reached

class FieldControl final : public AccessibleControl {
 public:
  explicit FieldControl(Fl_Input& input) : input_(input) {}
  AccessibleKind Kind() const noexcept override { return AccessibleKind::kEditField; }
  Fl_Widget& Widget() const noexcept override { return input_; }
  std::string AccessibleName() const override { return "field"; }

 private:
  Fl_Input& input_;
};

// The fuzzer's bytes as a stream of small numbers and strings.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool More() const { return at_ < size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  int Number() {
    const auto value = static_cast<std::int16_t>(Byte() | (Byte() << 8));
    return value;
  }
  std::string Text() {
    std::size_t length = Byte();
    if (length == 255) length = 4096 + Byte() * 16;  // now and then, past the limit
    std::string text;
    while (text.size() < length && More()) text += static_cast<char>(Byte());
    // Past what was sent, a longer text of one byte over and over.
    while (text.size() < length) text += 'x';
    // What comes over D-Bus is a C string.
    return text.substr(0, text.find('\0'));
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

bool IsFieldText(std::string_view text) {
  if (!fuzz::IsWellFormed(text)) return false;
  while (!text.empty()) {
    const platform::Utf8Character character = platform::DecodeUtf8(text);
    const char32_t c = character.code_point;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) return false;
    text.remove_prefix(character.size);
  }
  return true;
}

// A text handed back with its range must be the field's own text there.
void CheckUnit(AtkText* text, gchar* unit, gint start, gint end) {
  gchar* whole = ATK_TEXT_GET_IFACE(text)->get_text(text, 0, -1);
  const TextUnits units(whole);
  FUZZ_CHECK(0 <= start && start <= end && end <= units.CharacterCount());
  FUZZ_CHECK(unit != nullptr && units.Slice({start, end}) == std::string_view(unit));
  g_free(whole);
  g_free(unit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fl_Input input(0, 0, 100, 20);
  input.maximum_size(kLimit);
  input.value("0");
  const FieldControl control(input);
  AtkObject* object = platform::fltk::NewEditFieldAccessible(control, nullptr, 0);
  AtkText* text = ATK_TEXT(object);
  AtkEditableText* editable = ATK_EDITABLE_TEXT(object);
  AtkTextIface* text_calls = ATK_TEXT_GET_IFACE(text);
  AtkEditableTextIface* edit_calls = ATK_EDITABLE_TEXT_GET_IFACE(editable);
  Reader in(data, size);
  while (in.More()) {
    gint start = 0;
    gint end = 0;
    switch (in.Byte() % 12) {
      case 0: {
        const std::string sent = in.Text();
        edit_calls->set_text_contents(editable, sent.c_str());
        break;
      }
      case 1: {
        const std::string sent = in.Text();
        const int length = in.Number();
        gint position = in.Number();
        edit_calls->insert_text(editable, sent.c_str(), length, &position);
        const int count = text_calls->get_character_count(text);
        FUZZ_CHECK(0 <= position && position <= count);
        break;
      }
      case 2: {
        const int from = in.Number();
        edit_calls->delete_text(editable, from, in.Number());
        break;
      }
      case 3:
      case 4:
      case 5: {
        // The unit at, before or after an offset, by boundary.
        decltype(AtkTextIface::get_text_at_offset) const kByBoundary[] = {
            text_calls->get_text_at_offset, text_calls->get_text_before_offset,
            text_calls->get_text_after_offset};
        const auto call = kByBoundary[in.Byte() % 3];
        const int offset = in.Number();
        const auto boundary = static_cast<AtkTextBoundary>(in.Byte() % 7);
        CheckUnit(text, call(text, offset, boundary, &start, &end), start, end);
        break;
      }
      case 6: {
        const int offset = in.Number();
        const auto granularity = static_cast<AtkTextGranularity>(in.Byte() % 5);
        CheckUnit(text, text_calls->get_string_at_offset(text, offset, granularity, &start, &end),
                  start, end);
        break;
      }
      case 7: {
        const int from = in.Number();
        g_free(text_calls->get_text(text, from, in.Number()));
        break;
      }
      case 8:
        text_calls->set_caret_offset(text, in.Number());
        FUZZ_CHECK(text_calls->get_caret_offset(text) <= text_calls->get_character_count(text));
        break;
      case 9: {
        const int from = in.Number();
        text_calls->set_selection(text, in.Byte() % 2, from, in.Number());
        g_free(text_calls->get_selection(text, 0, &start, &end));
        break;
      }
      case 10:
        text_calls->get_character_at_offset(text, in.Number());
        break;
      case 11:
        // What a screen reader is told of the changes.
        platform::fltk::NoticeEditFieldChanges(object);
        break;
    }
    const std::string_view now(input.value(), static_cast<std::size_t>(input.size()));
    FUZZ_CHECK(IsFieldText(now));
    FUZZ_CHECK(TextUnits(now).CharacterCount() <= kLimit);
  }
  g_object_unref(object);
  return 0;
}
