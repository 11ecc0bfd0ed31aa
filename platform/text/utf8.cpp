/*
 * Decodes one UTF-8 character at a time, and builds the check, the count and the substring on that
 * one decoder. Ill-formed input takes one byte, never zero, so each loop over the text moves on
 * and ends.
 */
#include "platform/text/utf8.h"

#include <cstdint>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

Utf8Character DecodeUtf8(std::string_view text) noexcept {
  if (text.empty()) return {kReplacement, 0, false};
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return {lead, 1, true};

  std::size_t size = 0;
  char32_t code_point = 0;
  char32_t minimum = 0;
  // 0xC0 and 0xC1 could only begin overlong forms, and 0xF5 upward only values past U+10FFFF, so
  // they reach the ill-formed case.
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2;
    code_point = lead & 0x1F;
    minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3;
    code_point = lead & 0x0F;
    minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4;
    code_point = lead & 0x07;
    minimum = 0x10000;
  } else {
    return {kReplacement, 1, false};
  }
  if (text.size() < size) return {kReplacement, 1, false};
  for (std::size_t i = 1; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!IsContinuation(byte)) return {kReplacement, 1, false};
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    code_point = (code_point << 6) | (byte & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not characters.
  if (code_point < minimum || code_point > 0x10FFFF ||
      (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    // Only the lead is given up: E0 80 AF yields 0x2F, below 0x800, and its other two bytes then
    // count as strays.
    return {kReplacement, 1, false};
  }
  return {code_point, size, true};
}

bool IsWellFormedUtf8(std::string_view text) noexcept {
  while (!text.empty()) {
    const Utf8Character character = DecodeUtf8(text);
    if (!character.well_formed) return false;
    text.remove_prefix(character.size);
  }
  return true;
}

std::size_t Utf8Length(std::string_view text) noexcept {
  std::size_t length = 0;
  while (!text.empty()) {
    text.remove_prefix(DecodeUtf8(text).size);
    ++length;
  }
  return length;
}

std::string Utf8Copy(std::string_view text, int position, int count) {
  if (count <= 0) return {};
  // Skip to the byte where character `position` begins.
  for (int skipped = 1; skipped < position && !text.empty(); ++skipped) {
    text.remove_prefix(DecodeUtf8(text).size);
  }
  // For "aéb", position 2 and count 1, the skip drops one byte, bytes reaches 2 and "é" is copied.
  std::size_t bytes = 0;
  for (int taken = 0; taken < count && bytes < text.size(); ++taken) {
    bytes += DecodeUtf8(text.substr(bytes)).size;
  }
  return std::string(text.substr(0, bytes));
}

}  // namespace platform
