// A seam for tests that must see the program's failure paths: the colour-table write of test
// builds, linked in place of the program's own (color_table_write_fault.cpp).
#pragma once

#include <optional>

#include "platform/system/last_error.h"

namespace platform::testing {

// While set, every colour-table write fails: SetDIBColorTable returns 0 and leaves
// `error_code` in the last error. std::nullopt restores normal behaviour.
void SetColorTableWriteFault(std::optional<DWORD> error_code);

}  // namespace platform::testing
