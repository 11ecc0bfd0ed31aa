// The fuzzers' input form: a locale's four time texts (T_FMT, T_FMT_AMPM, AM_STR, PM_STR), each
// ended by a zero byte, then a millisecond count in the 8 bytes after them (little-endian; zero
// bytes stand for missing ones). Seeds from real locales are written in this form too.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/text/locale_time.h"
#include "platform/text/utf8.h"

namespace fuzz {

struct Input {
  platform::LocaleTimeTexts texts;
  std::int64_t milliseconds = 0;
};

inline Input Decode(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const auto next_text = [&] {
    const std::size_t end = std::min(rest.find('\0'), rest.size());
    std::string text(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
    return text;
  };
  Input input;
  input.texts.time_format = next_text();
  input.texts.time_format_ampm = next_text();
  input.texts.am = next_text();
  input.texts.pm = next_text();
  std::uint64_t count = 0;
  for (std::size_t i = 0; i < 8 && i < rest.size(); ++i) {
    count |= std::uint64_t{static_cast<unsigned char>(rest[i])} << (8 * i);
  }
  input.milliseconds = static_cast<std::int64_t>(count);
  return input;
}

inline std::string Encode(const platform::LocaleTimeTexts& texts, std::int64_t milliseconds) {
  std::string data;
  for (const std::string* text :
       {&texts.time_format, &texts.time_format_ampm, &texts.am, &texts.pm}) {
    data += *text;
    data += '\0';
  }
  for (int i = 0; i < 8; ++i) {
    data += static_cast<char>(static_cast<std::uint64_t>(milliseconds) >> (8 * i) & 0xFF);
  }
  return data;
}

inline bool IsWellFormed(std::string_view text) {
  while (!text.empty()) {
    const platform::Utf8Character character = platform::DecodeUtf8(text);
    if (!character.well_formed) return false;
    text.remove_prefix(character.size);
  }
  return true;
}

// `text` with every ill-formed byte replaced by U+FFFD: the form the locale reader hands out
// (it converts every text to UTF-8).
inline std::string WellFormed(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const platform::Utf8Character character = platform::DecodeUtf8(text);
    out += character.well_formed ? std::string(text.substr(0, character.size)) : "\xEF\xBF\xBD";
    text.remove_prefix(character.size);
  }
  return out;
}

// An invariant that does not hold is a finding: say which, and stop so libFuzzer keeps the
// input.
#define FUZZ_CHECK(condition)                                                                  \
  do {                                                                                         \
    if (!(condition)) {                                                                        \
      std::fprintf(stderr, "invariant broken at %s:%d: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                            \
    }                                                                                          \
  } while (false)

}  // namespace fuzz
