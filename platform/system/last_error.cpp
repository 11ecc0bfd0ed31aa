/*
 * Keeps one error code per thread; reading it does not clear it.
 */
#include "platform/system/last_error.h"

namespace platform {
namespace {
thread_local DWORD last_error = ERROR_SUCCESS;
}  // namespace

DWORD GetLastError() noexcept { return last_error; }

void SetLastError(DWORD code) noexcept { last_error = code; }

}  // namespace platform
