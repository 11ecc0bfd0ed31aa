// The run-time's time settings: the long time format and the texts it writes, built once at
// start-up from the user's time locale (see locale_time.h for how).
//
// Terms: a time pattern is made of "h" or "hh" (hour without or with a leading zero), "mm" and
// "ss" (two-digit minutes and seconds), "AMPM" (the 12-hour marker, which also switches the
// hour to the 12-hour clock) and ':' (written as TimeSeparator). Text is UTF-8.
#pragma once

#include <string>

#include "platform/api.h"

namespace platform {

// Field names follow the run-time's record, so code reads as it would against it.
struct TFormatSettings {
  std::string LongTimeFormat = "hh:mm:ss";
  std::string TimeSeparator = ":";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";

  friend bool operator==(const TFormatSettings&, const TFormatSettings&) = default;
};

// The settings in use: the C locale's until InitializeFormatSettings has run.
extern RGB_PLATFORM_API TFormatSettings FormatSettings;

// Builds FormatSettings from the process environment's time locale. Called once at start-up,
// before any other thread exists; the process's global locale is left as it is.
RGB_PLATFORM_API void InitializeFormatSettings();

}  // namespace platform
