/*
 * Follows an error code on its way to the user: FormatMessageA writes the system's text into a
 * caller's buffer, SysErrorMessage trims that text, and EWin32Error puts it after the code in its
 * message. The FormatMessageA tests fix the buffer rules, which are that the length leaves out the
 * terminator and that a failed call writes nothing. RaiseLastOSError takes its code from the
 * thread's last error, so that has to be set before the call.
 */
#include "platform/system/error_text.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/system/exception.h"

namespace platform {
namespace {

constexpr DWORD kFromSystem = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
constexpr std::string_view kHandleText = "The handle is invalid.\r\n";

TEST(FormatMessageA, WritesTheSystemTextWithItsTerminator) {
  std::array<char, 64> buffer;
  // A non-zero fill, so the terminator checked below must have been written by the call.
  buffer.fill('#');

  const DWORD length =
      FormatMessageA(kFromSystem, ERROR_INVALID_HANDLE, buffer.data(), buffer.size());

  ASSERT_EQ(length, kHandleText.size());
  EXPECT_EQ(std::string_view(buffer.data(), length), kHandleText);
  EXPECT_EQ(buffer[length], '\0');
}

TEST(FormatMessageA, HasATextForEveryCodeTheLayerSets) {
  constexpr DWORD kCodes[] = {ERROR_SUCCESS,
                              ERROR_INVALID_HANDLE,
                              ERROR_NOT_ENOUGH_MEMORY,
                              ERROR_INVALID_PARAMETER,
                              ERROR_INSUFFICIENT_BUFFER,
                              ERROR_MR_MID_NOT_FOUND,
                              ERROR_INVALID_WINDOW_HANDLE};
  for (const DWORD code : kCodes) {
    SCOPED_TRACE(code);
    std::array<char, 256> buffer{};
    const DWORD length = FormatMessageA(kFromSystem, code, buffer.data(), buffer.size());
    // Requires some text before the ending, and also keeps length - 3 below from wrapping round,
    // as DWORD is unsigned.
    ASSERT_GT(length, 3u);
    EXPECT_EQ(std::string_view(buffer.data() + length - 3, 3), ".\r\n");
  }
}

TEST(FormatMessageA, FailsForACodeWithoutText) {
  std::array<char, 64> buffer{};
  SetLastError(ERROR_SUCCESS);

  // A length of 0 means failure; the last error says why.
  EXPECT_EQ(FormatMessageA(kFromSystem, 12345, buffer.data(), buffer.size()), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
}

TEST(FormatMessageA, NeedsRoomForTheTerminatorAndWritesNothingPastTheBuffer) {
  // The text has 24 characters, so 25 bytes are the least that work and the sizes tried below are
  // 0, 1 and 24.
  const DWORD exact = static_cast<DWORD>(kHandleText.size()) + 1;
  std::array<char, 64> buffer;

  for (const DWORD size : {DWORD{0}, DWORD{1}, exact - 1}) {
    SCOPED_TRACE(size);
    buffer.fill('#');
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(FormatMessageA(kFromSystem, ERROR_INVALID_HANDLE, buffer.data(), size), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // Too small a buffer gets no shortened text, not even a terminator.
    for (const char c : buffer) ASSERT_EQ(c, '#');
  }

  buffer.fill('#');
  EXPECT_EQ(FormatMessageA(kFromSystem, ERROR_INVALID_HANDLE, buffer.data(), exact),
            kHandleText.size());
  EXPECT_EQ(buffer[exact - 1], '\0');
  // The byte after the 25 allowed keeps its fill, though the array itself is longer.
  EXPECT_EQ(buffer[exact], '#');
}

TEST(FormatMessageA, RejectsMissingSourceFlagAndNullBuffer) {
  std::array<char, 64> buffer{};
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_IGNORE_INSERTS, ERROR_INVALID_HANDLE, buffer.data(),
                           buffer.size()),
            0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  SetLastError(ERROR_SUCCESS);
  // The size is a plausible 64, so the null pointer is the only thing wrong with the call.
  EXPECT_EQ(FormatMessageA(kFromSystem, ERROR_INVALID_HANDLE, nullptr, 64), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(SysErrorMessage, TrimsTrailingBlanksLineBreaksAndFullStops) {
  struct Case {
    DWORD code;
    std::string_view text;
  };
  // "The handle is invalid.\r\n" loses its last three characters. A code without text gives an
  // empty string rather than a failure.
  constexpr Case kCases[] = {
      {ERROR_SUCCESS, "The operation completed successfully"},
      {ERROR_INVALID_HANDLE, "The handle is invalid"},
      {ERROR_INVALID_PARAMETER, "The parameter is incorrect"},
      {ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle"},
      {12345, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(SysErrorMessage(c.code), c.text);
  }
}

TEST(EWin32Error, MessageNamesTheCodeAndItsSystemText) {
  struct Case {
    DWORD code;
    std::string_view message;
  };
  // Success has its own sentence without a number. 0x80004005 is 2147500037 unsigned; less 2^32 it
  // is the -2147467259 shown in the message, while ErrorCode() still returns the unsigned value.
  constexpr Case kCases[] = {
      {ERROR_INVALID_HANDLE, "Win32 Error.  Code: 6.\nThe handle is invalid"},
      {ERROR_INVALID_PARAMETER, "Win32 Error.  Code: 87.\nThe parameter is incorrect"},
      {ERROR_SUCCESS, "A Win32 API function failed"},
      // A code without text still names the code.
      {12345, "Win32 Error.  Code: 12345.\n"},
      // Codes are signed numbers to the run-time.
      {0x80004005u, "Win32 Error.  Code: -2147467259.\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    const EWin32Error error(c.code);
    EXPECT_EQ(error.Message(), c.message);
    EXPECT_STREQ(error.what(), error.Message().c_str());
    EXPECT_EQ(error.ErrorCode(), c.code);
  }
}

TEST(EWin32Error, IsRaisedWithTheThreadsLastError) {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  try {
    RaiseLastOSError();
    // Reached only if the call returns; an exception of another type would leave the test and be
    // reported as a failure by the framework.
    FAIL() << "nothing was thrown";
  } catch (const EWin32Error& error) {
    EXPECT_EQ(error.ErrorCode(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(error.Message(),
              "Win32 Error.  Code: 8.\nNot enough memory resources are available to process "
              "this command");
  }
}

}  // namespace
}  // namespace platform
