/*
 * Walks UTF-8 with DecodeUtf8 a character at a time to make it fit one line. FieldLineText cuts
 * and repairs first, then flattens; the second pass never lengthens the text, so the byte limit
 * still holds.
 */
#include "platform/text/single_line.h"

#include "platform/text/utf8.h"

namespace platform {
namespace {

bool BreaksLine(char32_t c) {
  return c == U'\n' || c == U'\r' || c == U'\t' || c == U'\v' || c == U'\f' || c == 0x85 ||
         c == 0x2028 || c == 0x2029;
}

// Also true of the breaks below 0x20 and of 0x85, so SingleLineText must ask BreaksLine first.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

std::string SingleLineText(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  while (!text.empty()) {
    const Utf8Character character = DecodeUtf8(text);
    const std::string_view bytes = text.substr(0, character.size);
    text.remove_prefix(character.size);
    if (!character.well_formed) {
      line += bytes;
    } else if (BreaksLine(character.code_point)) {
      // A Windows line end is one break, not two.
      if (character.code_point == U'\r' && text.starts_with('\n')) text.remove_prefix(1);
      line += ' ';
    } else if (!IsControl(character.code_point)) {
      line += bytes;
    }
  }
  return line;
}

std::string WellFormedPrefix(std::string_view text, std::size_t max_bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  while (!text.empty()) {
    const Utf8Character character = DecodeUtf8(text);
    const std::string_view kept =
        character.well_formed ? text.substr(0, character.size) : kReplacement;
    // Measures the output, not the input, because one ill-formed byte grows to three: with
    // max_bytes 4, "ab" and a stray 0xFF give "ab".
    if (out.size() + kept.size() > max_bytes) break;
    out += kept;
    text.remove_prefix(character.size);
  }
  return out;
}

std::string FieldLineText(std::string_view text, std::size_t max_bytes) {
  return SingleLineText(WellFormedPrefix(text, max_bytes));
}

}  // namespace platform
