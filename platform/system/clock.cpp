#include "platform/system/clock.h"

#include <cassert>
#include <ctime>

namespace platform {

void GetLocalTime(SYSTEMTIME* system_time) noexcept {
  assert(system_time != nullptr);
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // localtime_r applies the zone (and its daylight-saving rule) without touching the shared
  // buffer of localtime, so a reading is safe from any thread.
  tm local{};
  localtime_r(&now.tv_sec, &local);
  system_time->wYear = static_cast<WORD>(local.tm_year + 1900);
  system_time->wMonth = static_cast<WORD>(local.tm_mon + 1);
  system_time->wDayOfWeek = static_cast<WORD>(local.tm_wday);
  system_time->wDay = static_cast<WORD>(local.tm_mday);
  system_time->wHour = static_cast<WORD>(local.tm_hour);
  system_time->wMinute = static_cast<WORD>(local.tm_min);
  // A leap second (tm_sec 60) is folded into the last ordinary second, so a reading stays
  // below one day.
  system_time->wSecond = static_cast<WORD>(local.tm_sec > 59 ? 59 : local.tm_sec);
  system_time->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1'000'000);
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
