// Formatting a time of day with a time pattern (see format_settings.h for its terms), as the
// run-time's FormatDateTime does for the time part of a value.
#pragma once

#include <string>
#include <string_view>

#include "platform/api.h"
#include "platform/system/clock.h"
#include "platform/text/format_settings.h"

namespace platform {

// Writes the time of day of `value` with `format`: the value is rounded to whole milliseconds
// (halves away from zero), its magnitude taken and reduced modulo one day, so any finite value
// gives a time from 0:00:00 to 23:59:59.999 (a non-finite one gives 0:00:00).
// Pattern letters, case-insensitive: "h"/"hh" hour, "n"/"nn" or "m"/"mm" minute, "s"/"ss"
// second, "AMPM" the marker text (and the 12-hour clock for every hour in the pattern: hour 0
// shows as 12, 13 to 23 as 1 to 11); ':' writes settings.TimeSeparator. Everything else is
// copied as it stands; there are no date parts.
RGB_PLATFORM_API std::string FormatDateTime(std::string_view format, TDateTime value,
                                            const TFormatSettings& settings);

// The same with the settings in use (FormatSettings).
RGB_PLATFORM_API std::string FormatDateTime(std::string_view format, TDateTime value);

}  // namespace platform
