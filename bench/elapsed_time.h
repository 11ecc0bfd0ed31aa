// The readout of a benchmark: two clock readings (platform::Time, fractions of a day) become a
// clock-style text under a zero hour and a whole number of milliseconds, each set as the text
// of its own edit field.
#pragma once

#include "platform/forms/controls.h"
#include "platform/system/clock.h"
#include "platform/text/format_settings.h"

namespace bench {

// The milliseconds per day the readout multiplies by, 6.4 parts per million above 86,400,000.
inline constexpr double kReadoutMillisecondsPerDay = 86400552.96353896665;

// Time text: "00" and characters 3 to 8 of the difference formatted with the long time format.
// Millisecond text: the difference times kReadoutMillisecondsPerDay, truncated toward zero to a
// 32-bit integer, in decimal. A second reading below the first (a run across local midnight)
// counts one day later. Never fails.
void ShowElapsedTime(platform::TDateTime first, platform::TDateTime second,
                     platform::TEdit& time_field, platform::TEdit& ms_field);

// The same with the given settings instead of the ones in use.
void ShowElapsedTime(platform::TDateTime first, platform::TDateTime second,
                     platform::TEdit& time_field, platform::TEdit& ms_field,
                     const platform::TFormatSettings& settings);

}  // namespace bench
