// The layer's exception classes. Every failure the class library reports is one of these;
// the application's exception handler shows `Message()` in an error box.
#pragma once

#include <exception>
#include <string>

#include "platform/api.h"
#include "platform/system/last_error.h"

namespace platform {

class RGB_PLATFORM_API Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// A failed OS-style call, carrying the code the call left in the last error.
class RGB_PLATFORM_API EWin32Error : public Exception {
 public:
  explicit EWin32Error(DWORD code);
  DWORD ErrorCode() const noexcept { return code_; }

 private:
  DWORD code_;
};

// A graphic used in a way its state does not allow (a row outside the bitmap, say).
class RGB_PLATFORM_API EInvalidGraphicOperation : public Exception {
 public:
  using Exception::Exception;
};

// Any other misuse of a component (a canvas asked of an image without a bitmap).
class RGB_PLATFORM_API EInvalidOperation : public Exception {
 public:
  using Exception::Exception;
};

// A window layout that cannot be loaded: an unknown control, class or handler name.
class RGB_PLATFORM_API EReadError : public Exception {
 public:
  using Exception::Exception;
};

// Throws EWin32Error with the calling thread's last error.
[[noreturn]] RGB_PLATFORM_API void RaiseLastOSError();

}  // namespace platform
