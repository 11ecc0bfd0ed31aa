#include "platform/system/clock.h"

#include <cassert>
#include <ctime>

namespace platform {

void GetLocalTime(SYSTEMTIME* system_time) noexcept {
  assert(system_time != nullptr);
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  GetLocalTimeAt(std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1'000'000, system_time);
}

void GetLocalTimeAt(std::int64_t milliseconds, SYSTEMTIME* system_time) noexcept {
  assert(system_time != nullptr);
  // Whole seconds rounded down, so a moment before 1970 keeps a millisecond part in [0, 1000).
  std::int64_t seconds = milliseconds / 1000;
  std::int64_t millisecond = milliseconds % 1000;
  if (millisecond < 0) {
    millisecond += 1000;
    --seconds;
  }
  const auto moment = static_cast<std::time_t>(seconds);
  // localtime_r applies the zone (and its daylight-saving rule) without touching the shared
  // buffer of localtime, so a reading is safe from any thread.
  tm local{};
  localtime_r(&moment, &local);
  system_time->wYear = static_cast<WORD>(local.tm_year + 1900);
  system_time->wMonth = static_cast<WORD>(local.tm_mon + 1);
  system_time->wDayOfWeek = static_cast<WORD>(local.tm_wday);
  system_time->wDay = static_cast<WORD>(local.tm_mday);
  system_time->wHour = static_cast<WORD>(local.tm_hour);
  system_time->wMinute = static_cast<WORD>(local.tm_min);
  // A leap second (tm_sec 60) is folded into the last ordinary second, so a reading stays
  // below one day.
  system_time->wSecond = static_cast<WORD>(local.tm_sec > 59 ? 59 : local.tm_sec);
  system_time->wMilliseconds = static_cast<WORD>(millisecond);
}

TDateTime TimeOfDay(const SYSTEMTIME& time) noexcept {
  const double milliseconds = time.wHour * 3'600'000.0 + time.wMinute * 60'000.0 +
                              time.wSecond * 1'000.0 + time.wMilliseconds;
  return milliseconds / kMillisecondsPerDay;
}

TDateTime Time() noexcept {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return TimeOfDay(now);
}

}  // namespace platform
