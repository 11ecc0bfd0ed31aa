// One line of UTF-8 text as screen readers count it: by character (an ill-formed byte counts as
// one), with the units ATK's text calls ask for (characters, words, sentences, lines).
// Offsets are characters from 0; every offset a caller gives is clamped to the text, so any
// input gives a range within it.
#pragma once

#include <atk/atk.h>

#include <cstddef>
#include <string_view>
#include <vector>

namespace platform::fltk::accessibility {

struct TextRange {
  int start = 0;
  int end = 0;  // past the last character
};

class TextUnits {
 public:
  // `text` must outlive the object.
  explicit TextUnits(std::string_view text);

  int CharacterCount() const noexcept { return static_cast<int>(starts_.size()) - 1; }
  // The byte at which character `offset` starts; the text's size for the end or past it.
  std::size_t ByteOffset(int offset) const noexcept;
  // The character that byte `byte` lies in (the count for the end or past it).
  int CharacterOffset(std::size_t byte) const noexcept;
  std::string_view Slice(TextRange range) const noexcept;
  // The character at `offset` as a code point (U+FFFD for an ill-formed byte); 0 past the end.
  gunichar CharacterAt(int offset) const noexcept;

  // ATK's older calls: the unit that `offset` lies in, the one before it, the one after it. A
  // word starts at a letter or digit that follows none and ends after the last of the run, so
  // "00:00:05" holds three; the single line is the one sentence and the one line. At the end of
  // the text, the unit is the one that ends there (the line at the caret after its last
  // character is the line).
  TextRange At(int offset, AtkTextBoundary boundary) const;
  TextRange Before(int offset, AtkTextBoundary boundary) const;
  TextRange After(int offset, AtkTextBoundary boundary) const;
  // The newer call: the character, word, or (for the rest) the line at `offset`. A word runs
  // from the start of the word at or before the offset to the end of the word at or after it.
  TextRange StringAt(int offset, AtkTextGranularity granularity) const;

 private:
  bool IsWordCharacter(int offset) const noexcept;
  bool IsBoundary(int offset, AtkTextBoundary boundary) const noexcept;

  std::string_view text_;
  std::vector<std::size_t> starts_;  // each character's first byte, then the text's size
  std::vector<gunichar> characters_;
};

}  // namespace platform::fltk::accessibility
