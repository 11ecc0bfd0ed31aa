/*
 * Reduces a day count to whole milliseconds of one day, splits these into hour, minute and second,
 * then walks the pattern once from left to right and appends to the result. HasMarker scans the
 * pattern beforehand, because a marker at the end changes how an hour written earlier is shown.
 * The overload without settings reads the global FormatSettings at each call.
 */
#include "platform/text/time_format.h"

#include <cmath>
#include <cstdint>

namespace platform {
namespace {

constexpr std::string_view kMarker = "AMPM";

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithMarker(std::string_view text) {
  if (text.size() < kMarker.size()) return false;
  for (std::size_t i = 0; i < kMarker.size(); ++i) {
    if (Lower(text[i]) != Lower(kMarker[i])) return false;
  }
  return true;
}

bool HasMarker(std::string_view format) {
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (StartsWithMarker(format.substr(i))) return true;
  }
  return false;
}

void AppendNumber(std::string& out, int value, bool two_digits) {
  if (two_digits && value < 10) out += '0';
  out += std::to_string(value);
}

}  // namespace

std::string FormatDateTime(std::string_view format, TDateTime value,
                           const TFormatSettings& settings) {
  // fmod is exact, so the reduction holds for values far beyond a day as well.
  double milliseconds =
      std::fmod(std::fabs(std::round(value * kMillisecondsPerDay)), kMillisecondsPerDay);
  // An infinity or NaN ends up as NaN here, and casting that to an integer is undefined behaviour.
  if (!std::isfinite(milliseconds)) milliseconds = 0;
  const auto in_day = static_cast<std::int64_t>(milliseconds);
  // A value of 0.75 is 64'800'000 ms, which gives hour 18, minute 0 and second 0.
  const int hour = static_cast<int>(in_day / 3'600'000);
  const int minute = static_cast<int>(in_day / 60'000 % 60);
  const int second = static_cast<int>(in_day / 1'000 % 60);

  const bool twelve_hour = HasMarker(format);
  int shown_hour = hour;
  if (twelve_hour) shown_hour = hour % 12 == 0 ? 12 : hour % 12;

  std::string out;
  std::size_t i = 0;
  while (i < format.size()) {
    // Tested before the single letters, or each M of the marker would print the minute.
    if (StartsWithMarker(format.substr(i))) {
      out += hour < 12 ? settings.TimeAMString : settings.TimePMString;
      i += kMarker.size();
      continue;
    }
    const char letter = Lower(format[i]);
    // At most two letters form one field: "hhh" at nine o'clock gives "09" and then "9".
    const bool doubled = i + 1 < format.size() && Lower(format[i + 1]) == letter;
    switch (letter) {
      case 'h':
        AppendNumber(out, shown_hour, doubled);
        break;
      case 'n':
      case 'm':
        AppendNumber(out, minute, doubled);
        break;
      case 's':
        AppendNumber(out, second, doubled);
        break;
      case ':':
        out += settings.TimeSeparator;
        ++i;
        continue;
      default:
        out += format[i];
        ++i;
        continue;
    }
    i += doubled ? 2 : 1;
  }
  return out;
}

std::string FormatDateTime(std::string_view format, TDateTime value) {
  return FormatDateTime(format, value, FormatSettings);
}

}  // namespace platform
