/*
 * Splits a line of UTF-8 into characters once, then answers every question about offsets and units
 * from the two tables built then. ByteOffset and CharacterOffset convert between the two ways of
 * counting. IsBoundary defines where units begin or end; At walks out from an offset to the
 * nearest boundaries, and Before and After step to a neighbour by calling At again. StringAt
 * follows its own word rule and does not use IsBoundary.
 */
#include "platform/fltk/accessibility_module/controls/text_units.h"

#include <algorithm>

#include "platform/text/utf8.h"

namespace platform::fltk::accessibility {

TextUnits::TextUnits(std::string_view text) : text_(text) {
  std::size_t at = 0;
  while (at < text.size()) {
    // The loop ends only if each decoded character, ill-formed bytes included, has a size of at
    // least one.
    const Utf8Character character = DecodeUtf8(text.substr(at));
    starts_.push_back(at);
    characters_.push_back(static_cast<gunichar>(character.code_point));
    at += character.size;
  }
  // The extra entry gives the end of the text a byte offset and keeps the table from being empty.
  // "aé" gives 0, 1, 3: two characters.
  starts_.push_back(text.size());
}

std::size_t TextUnits::ByteOffset(int offset) const noexcept {
  return starts_[static_cast<std::size_t>(std::clamp(offset, 0, CharacterCount()))];
}

// In "aé" byte 2 lies inside the second character: the search passes the starts 0 and 1, and 2 - 1
// gives character 1.
int TextUnits::CharacterOffset(std::size_t byte) const noexcept {
  // The last character starting at or before `byte`.
  const auto after = std::upper_bound(starts_.begin(), starts_.end() - 1, byte);
  if (byte >= text_.size()) return CharacterCount();
  return static_cast<int>(after - starts_.begin()) - 1;
}

std::string_view TextUnits::Slice(TextRange range) const noexcept {
  const std::size_t from = ByteOffset(range.start);
  const std::size_t to = ByteOffset(range.end);
  return to > from ? text_.substr(from, to - from) : std::string_view();
}

gunichar TextUnits::CharacterAt(int offset) const noexcept {
  if (offset < 0 || offset >= CharacterCount()) return 0;
  return characters_[static_cast<std::size_t>(offset)];
}

bool TextUnits::IsWordCharacter(int offset) const noexcept {
  return offset >= 0 && offset < CharacterCount() &&
         g_unichar_isalnum(characters_[static_cast<std::size_t>(offset)]);
}

// Whether a unit of `boundary` starts (or, for the end kinds, ends) before character `offset`.
// The start and the end of the text always are.
bool TextUnits::IsBoundary(int offset, AtkTextBoundary boundary) const noexcept {
  // This keeps the lookups at offset - 1 in range and stops the walks in At at both ends.
  if (offset <= 0 || offset >= CharacterCount()) return true;
  switch (boundary) {
    case ATK_TEXT_BOUNDARY_CHAR:
      return true;
    case ATK_TEXT_BOUNDARY_WORD_START:
      return IsWordCharacter(offset) && !IsWordCharacter(offset - 1);
    case ATK_TEXT_BOUNDARY_WORD_END:
      return IsWordCharacter(offset - 1) && !IsWordCharacter(offset);
    default:
      // Sentence and line kinds have no inner boundary, so their unit is the whole text.
      return false;
  }
}

TextRange TextUnits::At(int offset, AtkTextBoundary boundary) const {
  const int count = CharacterCount();
  offset = std::clamp(offset, 0, count);
  if (boundary == ATK_TEXT_BOUNDARY_CHAR) return {offset, std::min(offset + 1, count)};
  // Steps back onto the last character, so the end of the text answers with the unit that ends
  // there.
  if (offset == count && count > 0) --offset;
  int start = offset;
  while (!IsBoundary(start, boundary)) --start;
  // Starting one past the offset keeps the unit from being empty. In "00:00:05" offset 4 gives 3
  // to 6 for word starts ("00:") and 2 to 5 for word ends (":00").
  int end = std::min(offset + 1, count);
  while (!IsBoundary(end, boundary)) ++end;
  return {start, end};
}

TextRange TextUnits::Before(int offset, AtkTextBoundary boundary) const {
  const TextRange at = At(offset, boundary);
  if (at.start == 0) return {0, 0};
  return At(at.start - 1, boundary);
}

TextRange TextUnits::After(int offset, AtkTextBoundary boundary) const {
  const int count = CharacterCount();
  const TextRange at = At(offset, boundary);
  if (at.end >= count) return {count, count};
  return At(at.end, boundary);
}

TextRange TextUnits::StringAt(int offset, AtkTextGranularity granularity) const {
  const int count = CharacterCount();
  offset = std::clamp(offset, 0, count);
  if (granularity == ATK_TEXT_GRANULARITY_CHAR) return {offset, std::min(offset + 1, count)};
  if (granularity != ATK_TEXT_GRANULARITY_WORD) return {0, count};
  // From the start of the word the offset is in or follows, to the end of that word or of the
  // next one.
  int start = offset;
  while (start > 0 && !(IsWordCharacter(start) && !IsWordCharacter(start - 1))) --start;
  // No word starts at or before the offset, so the range begins at the offset itself.
  if (!IsWordCharacter(start)) start = offset;
  // In "ab cd" offset 1 gives 0 to 2, but offset 2, the space, gives 0 to 5: the end skips to the
  // next word and runs through it.
  int end = std::max(start, offset);
  while (end < count && !IsWordCharacter(end)) ++end;
  while (end < count && IsWordCharacter(end)) ++end;
  return {start, end};
}

}  // namespace platform::fltk::accessibility
