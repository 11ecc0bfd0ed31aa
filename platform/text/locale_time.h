// Where the time settings come from: the C library's time locale, read through a locale object
// of its own (newlocale and nl_langinfo_l), never through the process's global locale, so
// nothing else in the process sees a change and a broken category elsewhere cannot interfere.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/api.h"
#include "platform/text/format_settings.h"

namespace platform {

// The environment as a function of a variable's name: nullptr for an unset variable.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// The name of the locale that governs times, as the C library resolves the time category: the
// first of LC_ALL, LC_TIME and LANG that is set and not empty; "C" when none is.
RGB_PLATFORM_API std::string TimeLocaleName(const EnvironmentLookup& environment);

// What a locale says about times, in UTF-8: nl_langinfo's T_FMT, T_FMT_AMPM, AM_STR and PM_STR.
struct LocaleTimeTexts {
  std::string time_format;
  std::string time_format_ampm;
  std::string am;
  std::string pm;
};

// The C (POSIX) locale's texts.
RGB_PLATFORM_API LocaleTimeTexts CLocaleTimeTexts();

// The texts of locale `name`, converted from the locale's own codeset to UTF-8. std::nullopt
// when the C library does not know the locale (or `name` is empty) or a text does not convert.
RGB_PLATFORM_API std::optional<LocaleTimeTexts> ReadLocaleTimeTexts(const std::string& name);

// Turns a locale's time texts into settings whose LongTimeFormat always has the run-time's
// shape: "hh" or "h", then ":mm:ss", then " AMPM" behind or "AMPM " in front on a 12-hour clock.
// The locale's own time pattern (T_FMT) is read for four facts and nothing else is kept of it,
// so unit words, time-zone names, a missing seconds field or other digits never reach the
// result:
//   - %r, %T, %R and %X are first replaced by what they stand for (%r by T_FMT_AMPM, or by
//     "%I:%M:%S %p" when the locale has none, as strftime does).
//   - The first hour field decides the clock: %I or %l is 12-hour, %H or %k 24-hour. A pattern
//     without an hour field is read as the C locale's "%H:%M:%S". A 12-hour pattern in a
//     locale with neither AM nor PM text is read as 24-hour, since its readings could not be
//     told apart.
//   - Leading zero: %H and %I pad with zeros, %k and %l with spaces; the flags '-' and '_' drop
//     the zero, '0' adds it. An E or O modifier (other digits) changes nothing.
//   - Marker position: first when a %p or %P comes before the hour field, else behind. %p next
//     to a 24-hour field is ignored. %P (lower-case marker) lower-cases the ASCII letters of the
//     AM and PM texts, as strftime does.
//   - Separator: the text between the hour and the minute field, when it is one punctuation
//     or symbol character (not a letter, digit or space) and, if a seconds field follows, the
//     same text stands between minutes and seconds. Anything else (unit words such as "時" and
//     "分", or "시 ") gives ':'.
// AM and PM texts are kept as the locale gives them, whichever clock it uses.
RGB_PLATFORM_API TFormatSettings DeriveFormatSettings(const LocaleTimeTexts& texts);

// The settings of locale `locale_name`; a locale that cannot be read gives the C locale's.
RGB_PLATFORM_API TFormatSettings TimeFormatSettings(const std::string& locale_name);

// TimeFormatSettings(TimeLocaleName(environment)).
RGB_PLATFORM_API TFormatSettings
FormatSettingsFromEnvironment(const EnvironmentLookup& environment);

}  // namespace platform
