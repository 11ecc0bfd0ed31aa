// Time zones in which the local clock makes a given jump at a given moment, as POSIX TZ values:
// for the runs held open across local midnight or a change of daylight-saving time. Display-free.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace test_support {

enum class ClockJump { kMidnight, kDaylightSavingStarts, kDaylightSavingEnds };

// "hh:mm:ss" of a count of seconds.
inline std::string ClockText(long seconds) {
  char text[16];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return text;
}

// A POSIX TZ value under which the local clock makes `jump` at `moment` (whole seconds since
// 1970): local midnight falls on it, or the daylight-saving change does at local noon (clear of
// any day boundary). Clocks go forward or back by an hour.
inline std::string ZoneJumpingAt(ClockJump jump, std::time_t moment) {
  // POSIX offsets are west of Greenwich.
  const long target = jump == ClockJump::kMidnight ? 0 : 12 * 3600;
  long east = (target - moment % 86400 + 2 * 86400) % 86400;
  if (east > 12 * 3600) east -= 86400;
  std::string zone = "RGB" + std::string(east > 0 ? "-" : "+") + ClockText(std::labs(east));
  if (jump == ClockJump::kMidnight) return zone;
  std::tm local{};
  const std::time_t local_moment = moment + east;
  gmtime_r(&local_moment, &local);
  const int day = local.tm_yday;
  const int half_a_year_away = (day + 183) % 365;
  // n: the day of the year counted from 0; times in the local time then in force.
  if (jump == ClockJump::kDaylightSavingStarts) {
    return zone + "DST," + std::to_string(day) + "/12:00:00," + std::to_string(half_a_year_away) +
           "/12:00:00";
  }
  return zone + "DST," + std::to_string(half_a_year_away) + "/12:00:00," + std::to_string(day) +
         "/13:00:00";
}

}  // namespace test_support
