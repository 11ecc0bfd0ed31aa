// Linked only into rgb-test-table-fault: from before main, every colour-table write fails with
// ERROR_INVALID_HANDLE, so the end-to-end tests can watch the program report it.
#include "tests/support/color_table_write_fault.h"

namespace {

const bool table_write_fault_set = [] {
  platform::testing::SetColorTableWriteFault(platform::ERROR_INVALID_HANDLE);
  return true;
}();

}  // namespace
