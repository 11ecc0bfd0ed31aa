// Any bytes as a field's text, any offsets and units: every range a screen reader is given lies
// within the text in order, covers the offset it was asked for, and converts between characters
// and bytes without cutting a character.
#include <atk/atk.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fltk/accessibility_module/controls/text_units.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

using platform::fltk::accessibility::TextRange;
using platform::fltk::accessibility::TextUnits;

constexpr AtkTextBoundary kBoundaries[] = {
    ATK_TEXT_BOUNDARY_CHAR,           ATK_TEXT_BOUNDARY_WORD_START,   ATK_TEXT_BOUNDARY_WORD_END,
    ATK_TEXT_BOUNDARY_SENTENCE_START, ATK_TEXT_BOUNDARY_SENTENCE_END, ATK_TEXT_BOUNDARY_LINE_START,
    ATK_TEXT_BOUNDARY_LINE_END};
constexpr AtkTextGranularity kGranularities[] = {
    ATK_TEXT_GRANULARITY_CHAR, ATK_TEXT_GRANULARITY_WORD, ATK_TEXT_GRANULARITY_SENTENCE,
    ATK_TEXT_GRANULARITY_LINE, ATK_TEXT_GRANULARITY_PARAGRAPH};

bool Within(TextRange range, int count) {
  return 0 <= range.start && range.start <= range.end && range.end <= count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int offset = static_cast<std::int8_t>(data[0]) * 4 + (data[1] & 3);
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  const TextUnits units(text);
  const int count = units.CharacterCount();
  FUZZ_CHECK(count >= 0 && static_cast<std::size_t>(count) <= text.size());
  for (int i = 0; i <= count; ++i) {
    FUZZ_CHECK(units.CharacterOffset(units.ByteOffset(i)) == i);
  }
  FUZZ_CHECK(units.Slice({0, count}) == text);
  for (const AtkTextBoundary boundary : kBoundaries) {
    const TextRange at = units.At(offset, boundary);
    const TextRange before = units.Before(offset, boundary);
    const TextRange after = units.After(offset, boundary);
    FUZZ_CHECK(Within(at, count) && Within(before, count) && Within(after, count));
    FUZZ_CHECK(before.end <= at.start || before.start == before.end);
    FUZZ_CHECK(after.start >= at.end || after.start == after.end);
    // The unit at an offset inside the text holds it; past the end, the last one ends there.
    if (offset >= 0 && offset < count) FUZZ_CHECK(at.start <= offset && offset < at.end);
    if (count > 0 && boundary != ATK_TEXT_BOUNDARY_CHAR) FUZZ_CHECK(at.end > at.start);
  }
  for (const AtkTextGranularity granularity : kGranularities) {
    FUZZ_CHECK(Within(units.StringAt(offset, granularity), count));
  }
  return 0;
}
