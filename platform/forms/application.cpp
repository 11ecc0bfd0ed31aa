#include "platform/forms/application.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string_view>

#include "platform/system/exception.h"
#include "platform/system/last_error.h"

namespace platform {

TApplication* Application = nullptr;

namespace {

struct QuitState {
  bool posted = false;
  int exit_code = 0;
};
thread_local QuitState quit_state;

// The stem of the executable's file name. Read with readlink rather than std::filesystem, whose
// code would be paged in at start-up for this one call.
std::string ExecutableName() {
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) return "application";
  std::string_view name(buffer, static_cast<std::size_t>(length));
  name.remove_prefix(name.rfind('/') + 1);
  // As a path's stem: up to the last dot, unless the name starts with it.
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return name.empty() ? "application" : std::string(name);
}

}  // namespace

TApplication::TApplication(Backend& backend) : backend_(backend), title_(ExecutableName()) {
  Application = this;
}

TApplication::~TApplication() {
  // Forms go before the backend they were realised on.
  forms_.clear();
  if (Application == this) Application = nullptr;
}

// A display that cannot be opened leaves here as an exception; the entry reports it and ends.
void TApplication::Initialize() { backend_.Open(); }

void TApplication::AdoptForm(std::unique_ptr<TForm> form) {
  TForm& created = *form;
  forms_.push_back(std::move(form));
  if (main_form_ == nullptr) main_form_ = &created;
  created.Create(*this, backend_.PixelsPerInch());
}

void TApplication::Run() {
  if (main_form_ == nullptr) return;
  main_form_->Show();
  while (!QuitMessagePosted()) backend_.WaitMessage();
  ClearQuitMessage();
  for (const auto& form : forms_) {
    if (form->Peer() != nullptr) form->Peer()->Hide();
  }
}

void TApplication::Terminate() {
  for (const auto& check : terminate_checks_) {
    if (!check()) return;
  }
  terminated_ = true;
  PostQuitMessage(0);
}

void TApplication::HandleException(std::exception_ptr error) noexcept {
  try {
    std::rethrow_exception(error);
  } catch (const Exception& e) {
    ShowException(e.Message());
  } catch (const std::exception& e) {
    ShowException(e.what());
  } catch (...) {
    ShowException("Unknown exception");
  }
}

void TApplication::ShowException(const std::string& message) noexcept {
  try {
    const std::string text = WithClosingFullStop(message);
    const HWND owner = main_form_ != nullptr ? main_form_->Handle() : HWND{};
    MessageBoxA(owner, text.c_str(), title_.c_str(), MB_OK | MB_ICONSTOP);
  } catch (...) {
    // The box itself failed (no memory, no display): the message still reaches someone.
    std::fprintf(stderr, "%s: %s\n", title_.c_str(), message.c_str());
  }
}

std::string WithClosingFullStop(std::string message) {
  if (message.empty()) return message;
  // Step back over UTF-8 continuation bytes to the lead byte of the last character; every
  // character that takes more than one byte sorts after '.'.
  std::size_t last = message.size() - 1;
  while (last > 0 && (static_cast<unsigned char>(message[last]) & 0xC0) == 0x80) --last;
  if (static_cast<unsigned char>(message[last]) > '.') message += '.';
  return message;
}

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
  const TForm* form = nullptr;
  if (owner != HWND{}) {
    form = TForm::FromHandle(owner);
    if (form == nullptr) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
  }
  if (Application == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return Application->WindowBackend().MessageBox(form, text != nullptr ? text : "",
                                                 caption != nullptr ? caption : "Error", type);
}

void PostQuitMessage(int exit_code) noexcept {
  quit_state.posted = true;
  quit_state.exit_code = exit_code;
}

bool QuitMessagePosted() noexcept { return quit_state.posted; }

int QuitExitCode() noexcept { return quit_state.exit_code; }

void ClearQuitMessage() noexcept { quit_state = QuitState{}; }

}  // namespace platform
