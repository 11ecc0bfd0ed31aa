// The thread-local "last error" of the layer's return-code functions: a function that fails
// returns 0 (or its documented failure value) and leaves the reason here, as the OS API does.
#pragma once

#include "platform/api.h"
#include "platform/system/types.h"

namespace platform {

// The error codes this layer sets. Their numbers are the ones the OS API uses, so texts and
// messages built from them read the same.
inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;
inline constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;

// Per thread; starts at ERROR_SUCCESS on every thread.
RGB_PLATFORM_API DWORD GetLastError() noexcept;
RGB_PLATFORM_API void SetLastError(DWORD code) noexcept;

}  // namespace platform
