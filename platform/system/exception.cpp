#include "platform/system/exception.h"

#include <cstdint>

#include "platform/system/error_text.h"

namespace platform {
namespace {

std::string OSErrorMessage(DWORD code) {
  if (code == ERROR_SUCCESS) return "A Win32 API function failed";
  // The code is shown as the signed 32-bit number it is to the run-time, and the line break is
  // this platform's own.
  return "Win32 Error.  Code: " + std::to_string(static_cast<std::int32_t>(code)) + ".\n" +
         SysErrorMessage(code);
}

}  // namespace

EWin32Error::EWin32Error(DWORD code) : Exception(OSErrorMessage(code)), code_(code) {}

void RaiseLastOSError() { throw EWin32Error(GetLastError()); }

}  // namespace platform
