/*
 * Applies edits to a text held as two parallel sequences, characters and their looks, which must
 * stay equal in length because LookAt indexes the looks by character position. Change edits both
 * over the same range and then places the caret through MoveCaret. Utf8 encodes a range one
 * character at a time through AppendUtf8.
 */
#include "platform/fltk/composition.h"

#include <algorithm>

namespace platform::fltk {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The sign is tested before the cast: a negative number cast to std::size_t would be huge and end
// at `high` instead of 0.
std::size_t Clamp(long value, std::size_t high) noexcept {
  if (value <= 0) return 0;
  return std::min(static_cast<std::size_t>(value), high);
}

bool IsScalarValue(char32_t code_point) noexcept {
  return code_point <= 0x10FFFF && (code_point < 0xD800 || code_point > 0xDFFF);
}

}  // namespace

void AppendUtf8(char32_t code_point, std::string& out) {
  if (!IsScalarValue(code_point)) code_point = kReplacement;
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

void Composition::Change(long first, long length, std::u32string_view text,
                         std::span<const unsigned> looks, long caret) {
  const std::size_t start = Clamp(first, characters_.size());
  const std::size_t removed = Clamp(length, characters_.size() - start);
  // Removed characters free their room first: with 4096 held and 10 of them replaced, 10 new ones
  // fit. The text never exceeds kMaxCharacters, so this cannot wrap below zero.
  const std::size_t room = kMaxCharacters - (characters_.size() - removed);
  const std::size_t added = std::min(text.size(), room);
  std::u32string inserted(text.substr(0, added));
  for (char32_t& c : inserted) {
    if (!IsScalarValue(c)) c = kReplacement;
  }
  // Sized by the characters kept, so looks for dropped text go too and missing ones stay plain.
  std::vector<unsigned> inserted_looks(added, kPreeditPlain);
  std::copy_n(looks.begin(), std::min(looks.size(), added), inserted_looks.begin());
  characters_.replace(start, removed, inserted);
  looks_.erase(looks_.begin() + static_cast<long>(start),
               looks_.begin() + static_cast<long>(start + removed));
  looks_.insert(looks_.begin() + static_cast<long>(start), inserted_looks.begin(),
                inserted_looks.end());
  // Comes last because the caret is bounded by the new length.
  MoveCaret(caret);
}

std::size_t Composition::MoveCaret(long caret) noexcept {
  caret_ = Clamp(caret, characters_.size());
  return caret_;
}

void Composition::Clear() noexcept {
  characters_.clear();
  looks_.clear();
  caret_ = 0;
}

std::string Composition::Utf8(std::size_t from, std::size_t to) const {
  std::string out;
  to = std::min(to, characters_.size());
  for (std::size_t i = from; i < to; ++i) AppendUtf8(characters_[i], out);
  return out;
}

}  // namespace platform::fltk
