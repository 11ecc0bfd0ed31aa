// The long time format derived from arbitrary locale texts always has the run-time's shape,
// whatever the texts hold: other digits, unit words, nested or unfinished fields, bytes that
// are not UTF-8.
#include <set>
#include <string_view>
#include <vector>

#include "tests/fuzz/fuzz_input.h"

namespace {

bool IsAsciiLowerOf(std::string_view lower, std::string_view text) {
  if (lower.size() != text.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char expected = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower[i] != expected) return false;
  }
  return true;
}

// Whether `text` can be cut into pieces that each occur in `a` or `b`. A literal of the pattern
// goes on across an expanded %r or %X, so the separator between two fields can take its bytes
// from both texts.
bool IsMadeOfPiecesOf(std::string_view text, std::string_view a, std::string_view b) {
  std::vector<bool> reachable(text.size() + 1, false);
  reachable[0] = true;
  for (std::size_t start = 0; start < text.size(); ++start) {
    if (!reachable[start]) continue;
    for (std::size_t end = start + 1; end <= text.size(); ++end) {
      const std::string_view piece = text.substr(start, end - start);
      if (a.find(piece) != std::string_view::npos || b.find(piece) != std::string_view::npos) {
        reachable[end] = true;
      }
    }
  }
  return reachable[text.size()];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::set<std::string_view> kShapes = {
      "hh:mm:ss", "h:mm:ss", "hh:mm:ss AMPM", "h:mm:ss AMPM", "AMPM hh:mm:ss", "AMPM h:mm:ss"};
  const fuzz::Input input = fuzz::Decode(data, size);
  const platform::TFormatSettings settings = platform::DeriveFormatSettings(input.texts);

  FUZZ_CHECK(kShapes.contains(settings.LongTimeFormat));
  // The separator is one well-formed character that is no letter, digit or blank; the
  // pattern texts are the only place it can come from, or it is ':'.
  FUZZ_CHECK(fuzz::IsWellFormed(settings.TimeSeparator));
  FUZZ_CHECK(platform::Utf8Length(settings.TimeSeparator) == 1);
  const char first = settings.TimeSeparator[0];
  FUZZ_CHECK(!(first >= '0' && first <= '9') && first != ' ' && first != '\t' &&
             !((first | 0x20) >= 'a' && (first | 0x20) <= 'z'));
  FUZZ_CHECK(settings.TimeSeparator == ":" ||
             IsMadeOfPiecesOf(settings.TimeSeparator, input.texts.time_format,
                              input.texts.time_format_ampm));
  // The marker texts are the locale's, lower-cased at most; a 12-hour pattern has one.
  FUZZ_CHECK(IsAsciiLowerOf(settings.TimeAMString, input.texts.am) ||
             settings.TimeAMString == input.texts.am);
  FUZZ_CHECK(IsAsciiLowerOf(settings.TimePMString, input.texts.pm) ||
             settings.TimePMString == input.texts.pm);
  if (settings.LongTimeFormat.find("AMPM") != std::string::npos) {
    FUZZ_CHECK(!(settings.TimeAMString.empty() && settings.TimePMString.empty()));
  }
  return 0;
}
