#include "bench/elapsed_time.h"

#include <gtest/gtest.h>

#include <string_view>

#include "platform/forms/form.h"
#include "platform/system/clock.h"
#include "platform/text/format_settings.h"
#include "tests/unit/support/owner_form.h"

namespace bench {
namespace {

using platform::TDateTime;
using platform::TFormatSettings;

using test_support::kOwnerLayout;

// A clock reading as the clock takes it.
TDateTime Reading(int hours, int minutes, int seconds, int milliseconds) {
  platform::SYSTEMTIME time{};
  time.wHour = static_cast<platform::WORD>(hours);
  time.wMinute = static_cast<platform::WORD>(minutes);
  time.wSecond = static_cast<platform::WORD>(seconds);
  time.wMilliseconds = static_cast<platform::WORD>(milliseconds);
  return platform::TimeOfDay(time);
}

// A reading `elapsed_ms` after 10:00:00.000.
TDateTime Later(int elapsed_ms) {
  return Reading(10, 0, 0, 0) + elapsed_ms / platform::kMillisecondsPerDay;
}

TFormatSettings Settings(std::string_view format, std::string_view separator = ":",
                         std::string_view am = "AM", std::string_view pm = "PM") {
  return TFormatSettings{std::string(format), std::string(separator), std::string(am),
                         std::string(pm)};
}

struct Fields {
  platform::TForm owner{kOwnerLayout};
  platform::TEdit time_field{owner, "EditTimeMatrix"};
  platform::TEdit ms_field{owner, "EditMatrixMS"};
};

TEST(ShowElapsedTime, WritesTheTimeTextAndTheMillisecondCount) {
  struct Case {
    const char* why;
    TFormatSettings settings;
    TDateTime first;
    TDateTime second;
    std::string_view time_text;
    std::string_view ms_text;
  };
  const Case kCases[] = {
      // The readout table: hours give way to "00".
      {"hh:mm:ss, 5.25 s", Settings("hh:mm:ss"), Later(0), Later(5250), "00:00:05", "5250"},
      {"hh:mm:ss, 75 s", Settings("hh:mm:ss"), Later(0), Later(75000), "00:01:15", "75000"},
      {"hh:mm:ss, same millisecond", Settings("hh:mm:ss"), Later(0), Later(0), "00:00:00", "0"},
      {"h:mm:ss, 5.25 s", Settings("h:mm:ss"), Later(0), Later(5250), "0000:05", "5250"},
      {"h:mm:ss AMPM, 5.25 s", Settings("h:mm:ss AMPM"), Later(0), Later(5250), "00:00:05", "5250"},
      {"an hour and more: the hour digits are replaced", Settings("hh:mm:ss"), Later(0),
       Later(3'723'000), "00:02:03", "3723023"},
      // Characters, not bytes: a two-character marker in front.
      {"AMPM hh:mm:ss with 오전", Settings("AMPM hh:mm:ss", ":", "오전", "오후"), Later(0),
       Later(5250), "00 12:00", "5250"},
      {"'.' separator", Settings("hh:mm:ss", "."), Later(0), Later(75000), "00.01.15", "75000"},
      {"a quarter second", Settings("hh:mm:ss"), Reading(12, 0, 0, 900), Reading(12, 0, 1, 150),
       "00:00:00", "250"},
      // The factor reads an exact n below about 156,250 ms as n, above it as n + 1.
      {"2.6 minutes reads n", Settings("hh:mm:ss"), Later(0), Later(156'000), "00:02:36", "156000"},
      {"a little over 2.6 minutes reads n + 1", Settings("hh:mm:ss"), Later(0), Later(157'000),
       "00:02:37", "157001"},
      // One more every further 156.25 s: n + 1 just below 312.5 s, n + 2 above it.
      {"a little under 5.2 minutes reads n + 1", Settings("hh:mm:ss"), Later(0), Later(312'000),
       "00:05:12", "312001"},
      {"a little over 5.2 minutes reads n + 2", Settings("hh:mm:ss"), Later(0), Later(313'000),
       "00:05:13", "313002"},
      // A run across local midnight is counted a day later.
      {"a quarter second across midnight", Settings("hh:mm:ss"), Reading(23, 59, 59, 900),
       Reading(0, 0, 0, 150), "00:00:00", "250"},
      {"3 min 15 s across midnight", Settings("hh:mm:ss"), Reading(23, 58, 0, 0),
       Reading(0, 1, 15, 0), "00:03:15", "195001"},
      {"across midnight, 12-hour", Settings("h:mm:ss AMPM"), Reading(23, 59, 59, 900),
       Reading(0, 0, 5, 150), "00:00:05", "5250"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    Fields fields;
    ShowElapsedTime(c.first, c.second, fields.time_field, fields.ms_field, c.settings);
    EXPECT_EQ(fields.time_field.Text(), c.time_text);
    EXPECT_EQ(fields.ms_field.Text(), c.ms_text);
  }
}

TEST(ShowElapsedTime, AnExactMillisecondCountNeverReadsLower) {
  // Up to the point where the factor adds one, every whole count reads as itself, wherever in
  // the day the run starts.
  const TFormatSettings settings = Settings("hh:mm:ss");
  for (const int start_hour : {0, 9, 23}) {
    for (int n = 0; n <= 2000; n += 7) {
      SCOPED_TRACE(::testing::Message() << start_hour << " h + " << n << " ms");
      const TDateTime first = Reading(start_hour, 0, 0, 0);
      Fields fields;
      ShowElapsedTime(first, first + n / platform::kMillisecondsPerDay, fields.time_field,
                      fields.ms_field, settings);
      EXPECT_EQ(fields.ms_field.Text(), std::to_string(n));
    }
  }
}

TEST(ShowElapsedTime, WithoutSettingsUsesTheOnesInUse) {
  const TFormatSettings saved = platform::FormatSettings;
  platform::FormatSettings = Settings("AMPM h:mm:ss", ".", "vm", "nm");
  Fields fields;
  ShowElapsedTime(Later(0), Later(75000), fields.time_field, fields.ms_field);
  platform::FormatSettings = saved;
  // "vm 12.01.15": characters 3 to 8 are " 12.01".
  EXPECT_EQ(fields.time_field.Text(), "00 12.01");
  EXPECT_EQ(fields.ms_field.Text(), "75000");
}

TEST(ClockReading, IsTheTimeOfDayAsAFractionOfADay) {
  EXPECT_EQ(Reading(0, 0, 0, 0), 0.0);
  EXPECT_EQ(Reading(12, 0, 0, 0), 0.5);
  EXPECT_EQ(Reading(6, 0, 0, 0), 0.25);
  EXPECT_DOUBLE_EQ(Reading(1, 2, 3, 4), 3'723'004 / 86'400'000.0);
  EXPECT_LT(Reading(23, 59, 59, 999), 1.0);
  // Readings one millisecond apart differ by one millisecond's share of a day.
  EXPECT_NEAR((Reading(0, 0, 1, 0) - Reading(0, 0, 0, 999)) * 86'400'000.0, 1.0, 1e-6);

  const TDateTime now = platform::Time();
  EXPECT_GE(now, 0.0);
  EXPECT_LT(now, 1.0);
}

}  // namespace
}  // namespace bench
