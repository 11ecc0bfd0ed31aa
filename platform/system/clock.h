// The local clock: the OS's local time of day, and the run-time's reading of it as a fraction
// of a day. The date plays no part in either.
#pragma once

#include <cstdint>

#include "platform/api.h"

namespace platform {

using WORD = std::uint16_t;

// A broken-down local time as the OS reports it; wDayOfWeek counts from Sunday = 0.
struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};

// The run-time's date-time value: whole days before the point, the time of day after it.
using TDateTime = double;

inline constexpr double kMillisecondsPerDay = 86'400'000.0;

// Fills `system_time` with the current local time, to the millisecond. `system_time` must not
// be null.
RGB_PLATFORM_API void GetLocalTime(SYSTEMTIME* system_time) noexcept;

// Fills `system_time` with the local time, in the time zone in force (TZ), of the moment
// `milliseconds` after 1970-01-01 00:00 UTC, as GetLocalTime reports the present one.
// `system_time` must not be null.
RGB_PLATFORM_API void GetLocalTimeAt(std::int64_t milliseconds, SYSTEMTIME* system_time) noexcept;

// (hours × 3,600,000 + minutes × 60,000 + seconds × 1,000 + milliseconds) / 86,400,000: in
// [0, 1) for fields within their ranges. The date fields are ignored.
RGB_PLATFORM_API TDateTime TimeOfDay(const SYSTEMTIME& time) noexcept;

// The current local time of day as a fraction of a day, millisecond resolution.
RGB_PLATFORM_API TDateTime Time() noexcept;

}  // namespace platform
