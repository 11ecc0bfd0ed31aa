// The colour-table write of test builds. Defined in the test's own executable, it takes the
// place of the platform library's for every call, the library's own included, since the library
// calls it through its symbol table (platform/raster/color_table_write.h).
#include "tests/support/color_table_write_fault.h"

#include "platform/raster/color_table_write.h"

namespace platform {
namespace {

std::optional<DWORD> color_table_write_fault;

}  // namespace

namespace detail {

UINT WriteColorTable(Dib8& surface, UINT start, std::span<const RGBQUAD> colors) {
  if (color_table_write_fault) {
    SetLastError(*color_table_write_fault);
    return 0;
  }
  return static_cast<UINT>(surface.SetTableEntries(static_cast<int>(start), colors));
}

}  // namespace detail

namespace testing {

void SetColorTableWriteFault(std::optional<DWORD> error_code) {
  color_table_write_fault = error_code;
}

}  // namespace testing
}  // namespace platform
