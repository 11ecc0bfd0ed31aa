// The long time format derived from arbitrary locale texts always has the run-time's shape,
// whatever the texts hold: other digits, unit words, nested or unfinished fields, bytes that
// are not UTF-8.
#include <set>
#include <string_view>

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
             input.texts.time_format.find(settings.TimeSeparator) != std::string::npos ||
             input.texts.time_format_ampm.find(settings.TimeSeparator) != std::string::npos);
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
