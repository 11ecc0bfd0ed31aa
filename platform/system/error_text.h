// System texts for error codes, and the run-time's message helper built on them.
#pragma once

#include <string>

#include "platform/api.h"
#include "platform/system/last_error.h"

namespace platform {

inline constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
inline constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;

// Writes the system text for `message_id` into `buffer` (NUL-terminated) and returns its length
// without the NUL. Texts end in ".\r\n" as the system's own do. Returns 0 and sets the last
// error when FORMAT_MESSAGE_FROM_SYSTEM is missing or the buffer is null
// (ERROR_INVALID_PARAMETER), the code has no text (ERROR_MR_MID_NOT_FOUND), or the text and its
// NUL do not fit in `size` bytes (ERROR_INSUFFICIENT_BUFFER). Only these flags are understood:
// the layer's texts have no inserts and are never reflowed.
RGB_PLATFORM_API DWORD FormatMessageA(DWORD flags, DWORD message_id, char* buffer,
                                      DWORD size) noexcept;

// The system text for `code` with trailing blanks, line breaks and full stops trimmed; empty
// when the code has no text.
RGB_PLATFORM_API std::string SysErrorMessage(DWORD code);

}  // namespace platform
