// TApplication: start-up, the message loop, termination and the one place where exceptions
// from event handlers are caught and shown. Plus the user services built on it.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/api.h"
#include "platform/forms/backend.h"
#include "platform/forms/form.h"

namespace platform {

inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_ICONERROR = 0x00000010;
inline constexpr UINT MB_ICONSTOP = MB_ICONERROR;
inline constexpr int IDOK = 1;

class RGB_PLATFORM_API TApplication {
 public:
  // Becomes `Application` until destroyed.
  explicit TApplication(Backend& backend);
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Connects to the display. Throws Exception, naming the display, when there is none: the
  // entry reports it in one line and ends with code 1.
  void Initialize();

  // Makes a form of class F, stores it in `reference` first (handlers may use it), then
  // builds it. The first form made is the main form.
  template <typename F>
  void CreateForm(F*& reference) {
    auto form = std::make_unique<F>();
    reference = form.get();
    AdoptForm(std::move(form));
  }

  // Shows the main form and dispatches events until the quit message.
  void Run();
  // Runs the terminate checks; if all agree, posts the quit message with exit code 0.
  void Terminate();
  void AddTerminateCheck(std::function<bool()> check) {
    terminate_checks_.push_back(std::move(check));
  }
  bool Terminated() const noexcept { return terminated_; }

  // Defaults to the executable's name.
  const std::string& Title() const noexcept { return title_; }
  void SetTitle(std::string title) { title_ = std::move(title); }

  TForm* MainForm() const noexcept { return main_form_; }
  Backend& WindowBackend() const noexcept { return backend_; }

  // Runs `action`; an exception it throws is shown in an error box and goes no further.
  template <typename Action>
  void Guard(Action&& action) noexcept {
    try {
      action();
    } catch (...) {
      HandleException(std::current_exception());
    }
  }
  void HandleException(std::exception_ptr error) noexcept;
  // The error box: the message, a full stop added when its last character sorts after '.',
  // the error icon, the application's title.
  void ShowException(const std::string& message) noexcept;

 private:
  void AdoptForm(std::unique_ptr<TForm> form);

  Backend& backend_;
  std::string title_;
  std::vector<std::unique_ptr<TForm>> forms_;
  TForm* main_form_ = nullptr;
  std::vector<std::function<bool()>> terminate_checks_;
  bool terminated_ = false;
};

// The running application, or nullptr outside one.
extern RGB_PLATFORM_API TApplication* Application;

// The message text with a full stop added when its last character (a whole UTF-8 character)
// sorts after '.'.
RGB_PLATFORM_API std::string WithClosingFullStop(std::string message);

// A modal message box owned by `owner` (HWND{} for none). Returns the button's id, or 0 with
// ERROR_INVALID_WINDOW_HANDLE for an unknown owner.
RGB_PLATFORM_API int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);

// Ends the current message loop with `exit_code` once control returns to it.
RGB_PLATFORM_API void PostQuitMessage(int exit_code) noexcept;
RGB_PLATFORM_API bool QuitMessagePosted() noexcept;
RGB_PLATFORM_API int QuitExitCode() noexcept;
// Takes the quit message off the queue, so a later loop runs again.
RGB_PLATFORM_API void ClearQuitMessage() noexcept;

}  // namespace platform
