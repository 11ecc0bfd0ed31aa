// A seam for tests that must see the program's failure paths: only test code calls it.
#pragma once

#include <optional>

#include "platform/system/last_error.h"

namespace platform::testing {

// While set, every SetDIBColorTable call fails: it returns 0 and leaves `error_code` in the last
// error. std::nullopt restores normal behaviour.
void SetColorTableWriteFault(std::optional<DWORD> error_code);

}  // namespace platform::testing
