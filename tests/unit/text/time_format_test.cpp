/*
 * Tests how FormatDateTime turns a number of days into a time of day under a pattern. The value is
 * rounded to whole milliseconds, made positive and reduced to one day, then split into fields; the
 * separator and marker texts come from the settings. Clock builds most values and Settings the
 * texts, so a table row reads as a clock time beside its expected output. The last test changes
 * the global FormatSettings and has to put it back.
 */
#include "platform/text/time_format.h"

#include <gtest/gtest.h>

#include <limits>
#include <string_view>

namespace platform {
namespace {

constexpr double kMs = 1.0 / kMillisecondsPerDay;

constexpr double Clock(int hours, int minutes, int seconds, int milliseconds = 0) {
  return (hours * 3'600'000.0 + minutes * 60'000.0 + seconds * 1'000.0 + milliseconds) * kMs;
}

// LongTimeFormat keeps its default here, since the tests pass the pattern to FormatDateTime
// themselves.
TFormatSettings Settings(std::string_view separator, std::string_view am, std::string_view pm) {
  TFormatSettings settings;
  settings.TimeSeparator = separator;
  settings.TimeAMString = am;
  settings.TimePMString = pm;
  return settings;
}

TEST(FormatDateTime, WritesTheTimeOfDayWithThePattern) {
  struct Case {
    std::string_view format;
    double value;
    std::string_view expected;
  };
  // The number of letters sets only a least width: h writes 9 as "9" and 23 as "23", while hh
  // writes 7 as "07".
  constexpr Case kCases[] = {
      {"hh:mm:ss", Clock(0, 0, 5, 250), "00:00:05"},
      {"hh:mm:ss", Clock(0, 1, 15), "00:01:15"},
      {"hh:mm:ss", 0.0, "00:00:00"},
      {"hh:mm:ss", Clock(13, 5, 7), "13:05:07"},
      {"h:mm:ss", Clock(0, 0, 5, 250), "0:00:05"},
      {"h:mm:ss", Clock(9, 59, 59), "9:59:59"},
      {"h:mm:ss", Clock(23, 0, 0), "23:00:00"},
      // 12-hour clock: 0 is 12 AM, 12 is 12 PM, 13 to 23 become 1 to 11.
      {"h:mm:ss AMPM", Clock(0, 0, 5, 250), "12:00:05 AM"},
      {"h:mm:ss AMPM", Clock(11, 59, 59), "11:59:59 AM"},
      {"h:mm:ss AMPM", Clock(12, 0, 0), "12:00:00 PM"},
      {"h:mm:ss AMPM", Clock(13, 5, 7), "1:05:07 PM"},
      {"hh:mm:ss AMPM", Clock(23, 5, 7), "11:05:07 PM"},
      {"AMPM hh:mm:ss", Clock(1, 2, 3), "AM 01:02:03"},
      // Pattern letters are read in either case; "n" is a minute too.
      {"HH:NN:SS", Clock(7, 8, 9), "07:08:09"},
      {"h:n:s", Clock(7, 8, 9), "7:8:9"},
      {"ampm h", Clock(15, 0, 0), "PM 3"},
      {"hh 'x'", Clock(7, 0, 0), "07 'x'"},  // anything else is copied
  };
  const TFormatSettings settings = Settings(":", "AM", "PM");
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.format << " at " << c.value);
    EXPECT_EQ(FormatDateTime(c.format, c.value, settings), c.expected);
  }
}

TEST(FormatDateTime, RoundsToWholeMillisecondsThenTakesTheMagnitudeModuloADay) {
  struct Case {
    double value;
    std::string_view expected;
  };
  // Clock(0, 0, 0, 250) - 1.0 is 86,399,750 ms below zero; its magnitude is 23:59:59.750, and the
  // fraction of a second is cut, not rounded. Rounding to milliseconds comes before the reduction
  // to a day: 23:59:59.999 plus 0.6 ms becomes 86,400,000 ms, a whole day, which leaves 00:00:00.
  constexpr Case kCases[] = {
      {Clock(0, 0, 4, 999) + 0.4 * kMs, "00:00:04"},  // 4.9994 s rounds to 4.999 s
      {Clock(0, 0, 4, 999) + 0.6 * kMs, "00:00:05"},  // 4.9996 s rounds up to 5 s
      {-Clock(0, 0, 5, 250), "00:00:05"},             // magnitude
      {-Clock(0, 0, 0, 250), "00:00:00"},
      {Clock(0, 0, 0, 250) - 1.0, "23:59:59"},  // a run across midnight, unmended
      {1.0, "00:00:00"},
      {1.0 + Clock(1, 2, 3), "01:02:03"},  // whole days drop out
      {40'000.5, "12:00:00"},
      {-2.75, "18:00:00"},
      {Clock(23, 59, 59, 999) + 0.6 * kMs, "00:00:00"},  // rounds into the next day
      {std::numeric_limits<double>::quiet_NaN(), "00:00:00"},
      {std::numeric_limits<double>::infinity(), "00:00:00"},
  };
  const TFormatSettings settings = Settings(":", "AM", "PM");
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.value);
    EXPECT_EQ(FormatDateTime("hh:mm:ss", c.value, settings), c.expected);
  }
}

TEST(FormatDateTime, WritesTheLocalesSeparatorAndMarkerTexts) {
  struct Case {
    std::string_view format;
    TFormatSettings settings;
    double value;
    std::string_view expected;
  };
  // Each ':' in the pattern is written as the separator, while marker texts go out as they stand,
  // even when they hold a '.' of their own.
  const Case kCases[] = {
      {"hh:mm:ss", Settings(".", "", ""), Clock(13, 5, 7), "13.05.07"},
      {"h:mm:ss", Settings("∶", "", ""), Clock(3, 4, 5), "3∶04∶05"},  // U+2236 RATIO
      {"hh:mm:ss AMPM", Settings(":", "πμ", "μμ"), Clock(13, 5, 7), "01:05:07 μμ"},
      {"AMPM hh:mm:ss", Settings(":", "上午", "下午"), Clock(0, 5, 7), "上午 12:05:07"},
      {"AMPM hh:mm:ss", Settings(".", "ఉ.", "సా."), Clock(13, 5, 7), "సా. 01.05.07"},
      // Without a marker in the pattern the texts are never written.
      {"hh:mm:ss", Settings(":", "AM", "PM"), Clock(13, 5, 7), "13:05:07"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.format << " / " << c.expected);
    EXPECT_EQ(FormatDateTime(c.format, c.value, c.settings), c.expected);
  }
}

TEST(FormatDateTime, WithoutSettingsUsesTheOnesInUse) {
  const TFormatSettings saved = FormatSettings;
  FormatSettings = Settings(".", "vm", "nm");
  const std::string formatted = FormatDateTime("hh:mm:ss AMPM", Clock(13, 5, 7));
  // Put back before the check, so a mismatch can't leave the changed settings behind.
  FormatSettings = saved;
  EXPECT_EQ(formatted, "01.05.07 nm");
}

}  // namespace
}  // namespace platform
