// Any time formatted with a pattern derived from any locale texts, with any AM and PM texts,
// gives well-formed UTF-8, the right time of day, and a readout text (the first two characters
// replaced by "00", six characters from the third) that is well-formed too.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/text/time_format.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

std::string TwoDigits(std::int64_t value) {
  return (value < 10 ? "0" : "") + std::to_string(value);
}

// The time of day of `milliseconds` written with `pattern` by hand, markers as "A" and "P" and
// ':' as the separator, for checking the formatter's digits.
std::string Expected(std::string_view pattern, std::int64_t milliseconds) {
  const std::uint64_t magnitude =
      milliseconds < 0 ? 0 - static_cast<std::uint64_t>(milliseconds) : milliseconds;
  const auto in_day = static_cast<std::int64_t>(magnitude % 86'400'000);
  const std::int64_t hour = in_day / 3'600'000;
  const bool twelve = pattern.find("AMPM") != std::string_view::npos;
  const std::int64_t shown = twelve ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
  const std::string marker = hour < 12 ? "A" : "P";
  const bool padded = pattern.find("hh") != std::string_view::npos;
  std::string text = (padded ? TwoDigits(shown) : std::to_string(shown)) + ":" +
                     TwoDigits(in_day / 60'000 % 60) + ":" + TwoDigits(in_day / 1'000 % 60);
  if (pattern.starts_with("AMPM")) return marker + " " + text;
  if (twelve) return text + " " + marker;
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input = fuzz::Decode(data, size);
  // The locale reader converts every text to UTF-8 before it gets here.
  input.texts.am = fuzz::WellFormed(input.texts.am);
  input.texts.pm = fuzz::WellFormed(input.texts.pm);
  input.texts.time_format = fuzz::WellFormed(input.texts.time_format);
  input.texts.time_format_ampm = fuzz::WellFormed(input.texts.time_format_ampm);
  const platform::TFormatSettings settings = platform::DeriveFormatSettings(input.texts);
  const double value = static_cast<double>(input.milliseconds) / platform::kMillisecondsPerDay;

  const std::string formatted = platform::FormatDateTime(settings.LongTimeFormat, value, settings);
  FUZZ_CHECK(fuzz::IsWellFormed(formatted));
  const std::string readout = "00" + platform::Utf8Copy(formatted, 3, 6);
  FUZZ_CHECK(fuzz::IsWellFormed(readout));
  FUZZ_CHECK(platform::Utf8Length(readout) <= 8);

  // Far beyond 2^50 ms (35,000 years) a double no longer holds the count to the millisecond.
  if (std::llabs(input.milliseconds == INT64_MIN ? 0 : input.milliseconds) <
      (std::int64_t{1} << 50)) {
    platform::TFormatSettings plain = settings;
    plain.TimeSeparator = ":";
    plain.TimeAMString = "A";
    plain.TimePMString = "P";
    FUZZ_CHECK(platform::FormatDateTime(settings.LongTimeFormat, value, plain) ==
               Expected(settings.LongTimeFormat, input.milliseconds));
  }
  // A bare value, finite or not, never breaks the formatter either.
  double raw = 0;
  static_assert(sizeof raw == sizeof input.milliseconds);
  std::memcpy(&raw, &input.milliseconds, sizeof raw);
  FUZZ_CHECK(fuzz::IsWellFormed(platform::FormatDateTime(settings.LongTimeFormat, raw, settings)));
  return 0;
}
