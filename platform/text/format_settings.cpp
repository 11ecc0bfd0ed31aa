/*
 * Holds the one settings object that callers share and fills it from the process environment.
 */
#include "platform/text/format_settings.h"

#include <cstdlib>

#include "platform/text/locale_time.h"

namespace platform {

TFormatSettings FormatSettings;

void InitializeFormatSettings() {
  FormatSettings =
      FormatSettingsFromEnvironment([](const char* name) { return std::getenv(name); });
}

}  // namespace platform
