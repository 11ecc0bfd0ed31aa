/*
 * Checks that a last-error value belongs to the thread that set it, by setting different errors on
 * two threads and reading both back.
 */
#include "platform/system/last_error.h"

#include <gtest/gtest.h>

#include <thread>

namespace platform {
namespace {

TEST(LastError, IsKeptPerThread) {
  SetLastError(ERROR_INVALID_HANDLE);

  DWORD seen_on_start = 0xFFFFFFFF;
  DWORD seen_after_set = 0;
  std::thread other([&] {
    seen_on_start = GetLastError();
    SetLastError(ERROR_INVALID_PARAMETER);
    seen_after_set = GetLastError();
  });
  // The join comes before the checks, which read what the thread wrote by reference.
  other.join();

  EXPECT_EQ(seen_on_start, ERROR_SUCCESS) << "a new thread starts without an error";
  EXPECT_EQ(seen_after_set, ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << "the other thread's error leaked here";
}

}  // namespace
}  // namespace platform
