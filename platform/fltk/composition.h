// The text an input method is composing (its pre-edit text), as the field that shows it keeps
// it: characters, the look the input method gives each (underlined, reversed, highlighted), and
// the input method's caret among them. It is not part of the field's text until the input method
// commits it.
//
// Terms: positions and lengths count characters (code points), as the input method's messages
// do; the caret stands before the character of its number (0 is before the first, the length
// after the last).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::fltk {

// How the input method asks for a character to be drawn; any combination.
enum PreeditLook : unsigned {
  kPreeditPlain = 0,
  kPreeditUnderline = 1u << 0,
  kPreeditReverse = 1u << 1,
  kPreeditHighlight = 1u << 2,
};

class Composition {
 public:
  // More than any input method composes; the rest of a longer text is dropped.
  static constexpr std::size_t kMaxCharacters = 4096;

  // Replaces `length` characters from `first` with `text`, the i-th character drawn with
  // `looks[i]` (plain where `looks` is shorter), and puts the caret at `caret`. The numbers come
  // from another program: a start, length or caret outside the text as it stands is brought to
  // its nearest end, and surrogates or values past U+10FFFF become U+FFFD.
  void Change(long first, long length, std::u32string_view text, std::span<const unsigned> looks,
              long caret);
  // Puts the caret at `caret`, brought into the text as above; returns where it now stands.
  std::size_t MoveCaret(long caret) noexcept;
  void Clear() noexcept;

  bool Empty() const noexcept { return characters_.empty(); }
  std::size_t Length() const noexcept { return characters_.size(); }
  std::size_t Caret() const noexcept { return caret_; }
  unsigned LookAt(std::size_t index) const noexcept { return looks_[index]; }
  // Characters [from, to) in UTF-8; `to` is brought to the length.
  std::string Utf8(std::size_t from, std::size_t to) const;
  std::string Text() const { return Utf8(0, Length()); }

 private:
  std::u32string characters_;
  std::vector<unsigned> looks_;
  std::size_t caret_ = 0;
};

// `code_point` in UTF-8 appended to `out`; U+FFFD for a surrogate or a value past U+10FFFF.
void AppendUtf8(char32_t code_point, std::string& out);

}  // namespace platform::fltk
