// UTF-8 text by character: decoding one character and taking substrings by character
// position, so no character is ever cut in half.
//
// Terms: a character is one code point. A byte that does not begin a well-formed sequence
// (a stray continuation byte, a truncated or overlong sequence, a surrogate) counts as one
// character by itself, so every text has a definite length and substrings stay total.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/api.h"

namespace platform {

struct Utf8Character {
  char32_t code_point;  // U+FFFD for an ill-formed byte
  std::size_t size;     // bytes taken, 1 to 4; 0 only for empty text
  bool well_formed;
};

// The first character of `text`.
RGB_PLATFORM_API Utf8Character DecodeUtf8(std::string_view text) noexcept;

// Whether every byte of `text` belongs to a well-formed character.
RGB_PLATFORM_API bool IsWellFormedUtf8(std::string_view text) noexcept;

// The number of characters in `text`.
RGB_PLATFORM_API std::size_t Utf8Length(std::string_view text) noexcept;

// Up to `count` characters of `text` starting at character `position`, counted from 1 like the
// run-time's Copy. A position below 1 starts at the first character; a position past the end
// or a count of 0 or less gives an empty text; a count beyond the end takes what there is.
RGB_PLATFORM_API std::string Utf8Copy(std::string_view text, int position, int count);

}  // namespace platform
