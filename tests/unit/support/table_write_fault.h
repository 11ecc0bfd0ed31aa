// Makes every colour-table write fail while it lives, and restores normal writes however the
// test ends.
#pragma once

#include <optional>

#include "tests/support/color_table_write_fault.h"

namespace test_support {

class ColorTableWriteFault {
 public:
  explicit ColorTableWriteFault(platform::DWORD code) {
    platform::testing::SetColorTableWriteFault(code);
  }
  ~ColorTableWriteFault() { platform::testing::SetColorTableWriteFault(std::nullopt); }
  ColorTableWriteFault(const ColorTableWriteFault&) = delete;
  ColorTableWriteFault& operator=(const ColorTableWriteFault&) = delete;
};

}  // namespace test_support
