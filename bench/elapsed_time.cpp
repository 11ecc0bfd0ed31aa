#include "bench/elapsed_time.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/text/time_format.h"
#include "platform/text/utf8.h"

namespace bench {
namespace {

// Two readings are less than a day apart, so the product always fits; the guards only keep an
// impossible input from being undefined behaviour.
std::int32_t TruncateToInt32(double value) {
  if (std::isnan(value)) return 0;
  const double truncated = std::trunc(value);
  if (truncated <= std::numeric_limits<std::int32_t>::min()) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (truncated >= std::numeric_limits<std::int32_t>::max()) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(truncated);
}

}  // namespace

void ShowElapsedTime(platform::TDateTime first, platform::TDateTime second,
                     platform::TEdit& time_field, platform::TEdit& ms_field) {
  ShowElapsedTime(first, second, time_field, ms_field, platform::FormatSettings);
}

void ShowElapsedTime(platform::TDateTime first, platform::TDateTime second,
                     platform::TEdit& time_field, platform::TEdit& ms_field,
                     const platform::TFormatSettings& settings) {
  double elapsed = second - first;
  // Readings are times of day, so a run across midnight comes out nearly a day negative. Adding
  // the day back before either text is made shows the run's real length in both, instead of a
  // count near minus one day beside a time taken from the magnitude.
  if (elapsed < 0) elapsed += 1.0;

  // With two-digit hours, characters 3 to 8 are the separator, minutes, separator and seconds,
  // so "00" in front reads as minutes and seconds under a zero hour.
  const std::string formatted =
      platform::FormatDateTime(settings.LongTimeFormat, elapsed, settings);
  time_field.SetText("00" + platform::Utf8Copy(formatted, 3, 6));

  // The factor is kept as the readout has always had it, not 86,400,000, so counts compare
  // with earlier results: a run of exactly n ms never reads below n; from 156.25 s on it reads
  // n + 1, and one more every further 156.25 s (552.96 ms a day is one in 156,250).
  ms_field.SetText(std::to_string(TruncateToInt32(elapsed * kReadoutMillisecondsPerDay)));
}

}  // namespace bench
