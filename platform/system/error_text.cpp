/*
 * Looks up system error texts in a fixed table and offers them in two forms. FormatMessageA copies
 * the raw text into the caller's buffer, and SysErrorMessage calls it and trims the end.
 */
#include "platform/system/error_text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace platform {
namespace {

struct SystemText {
  DWORD code;
  std::string_view text;
};

// Every code the layer can leave in the last error has its text here.
constexpr std::array kSystemTexts = {
    SystemText{ERROR_SUCCESS, "The operation completed successfully.\r\n"},
    SystemText{ERROR_INVALID_HANDLE, "The handle is invalid.\r\n"},
    SystemText{ERROR_NOT_ENOUGH_MEMORY,
               "Not enough memory resources are available to process this command.\r\n"},
    SystemText{ERROR_INVALID_PARAMETER, "The parameter is incorrect.\r\n"},
    SystemText{ERROR_INSUFFICIENT_BUFFER,
               "The data area passed to a system call is too small.\r\n"},
    SystemText{ERROR_MR_MID_NOT_FOUND,
               "The system cannot find message text for message number 0x%1 in the message "
               "file for %2.\r\n"},
    SystemText{ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle.\r\n"},
};

}  // namespace

DWORD FormatMessageA(DWORD flags, DWORD message_id, char* buffer, DWORD size) noexcept {
  // FORMAT_MESSAGE_IGNORE_INSERTS is accepted but never tested: "%1" in a text is copied as it
  // stands either way.
  if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || buffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const auto* entry = std::find_if(kSystemTexts.begin(), kSystemTexts.end(),
                                   [&](const SystemText& t) { return t.code == message_id; });
  if (entry == kSystemTexts.end()) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  // The extra 1 is the NUL; a text exactly as long as the buffer is refused, not cut short.
  if (entry->text.size() + 1 > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, entry->text.data(), entry->text.size());
  buffer[entry->text.size()] = '\0';
  return static_cast<DWORD>(entry->text.size());
}

std::string SysErrorMessage(DWORD code) {
  // Must hold the longest text in the table plus its NUL, or that code would yield an empty
  // message.
  std::array<char, 256> buffer{};
  // A failure here overwrites the last error, so callers must fetch their code beforehand.
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      code, buffer.data(), buffer.size());
  // Length 0 gives an empty string. Otherwise "The handle is invalid.\r\n" ends up as "The handle
  // is invalid".
  std::string text(buffer.data(), length);
  // Control characters count as blanks here, so the trailing "\r\n" goes with the full stop.
  while (!text.empty() && (static_cast<unsigned char>(text.back()) <= ' ' || text.back() == '.')) {
    text.pop_back();
  }
  return text;
}

}  // namespace platform
