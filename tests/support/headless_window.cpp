/*
 * Builds the form into the global Form1, which the destructor nulls so that another window can
 * follow.
 */
#include "tests/support/headless_window.h"

#include <stdexcept>

namespace test_support {

HeadlessWindow::HeadlessWindow(int pixels_per_inch)
    : backend_(std::make_unique<platform::NullBackend>(pixels_per_inch)),
      app_(std::make_unique<platform::TApplication>(*backend_)) {
  if (Form1 != nullptr) throw std::logic_error("a headless window already holds Form1");
  app_->Initialize();
  app_->CreateForm(Form1);
}

HeadlessWindow::~HeadlessWindow() {
  // The application holds a reference to the backend.
  app_.reset();
  Form1 = nullptr;
  platform::ClearQuitMessage();
}

}  // namespace test_support
