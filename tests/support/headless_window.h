// The program's window, Form1, built on the display-free backend as the program's start builds
// it (the application opened, the form created into Form1), on a screen of the given density:
// for unit tests and benchmarks that click its buttons and read its fields and image without a
// display. Form1, and the quit message the window may have posted, go with it; so there is one
// at a time.
#pragma once

#include <memory>

#include "platform/forms/application.h"
#include "platform/forms/null_backend.h"
#include "shell/test_window.h"

namespace test_support {

class HeadlessWindow {
 public:
  explicit HeadlessWindow(int pixels_per_inch = 96);
  ~HeadlessWindow();
  HeadlessWindow(const HeadlessWindow&) = delete;
  HeadlessWindow& operator=(const HeadlessWindow&) = delete;

  TForm1& Form() noexcept { return *Form1; }
  platform::NullBackend& Backend() noexcept { return *backend_; }
  platform::TApplication& App() noexcept { return *app_; }

 private:
  std::unique_ptr<platform::NullBackend> backend_;
  std::unique_ptr<platform::TApplication> app_;
};

}  // namespace test_support
