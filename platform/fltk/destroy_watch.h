// Windows that another client destroys.
#pragma once

namespace platform::fltk {

// Closes a form whose window another client destroyed, as if its user had, while alive.
class DestroyWatch {
 public:
  DestroyWatch();
  ~DestroyWatch();
  DestroyWatch(const DestroyWatch&) = delete;
  DestroyWatch& operator=(const DestroyWatch&) = delete;
};

}  // namespace platform::fltk
