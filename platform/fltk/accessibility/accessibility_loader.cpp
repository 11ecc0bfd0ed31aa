#include "platform/fltk/accessibility/accessibility_loader.h"

#include <FL/Fl.H>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/fltk/accessibility/status_watch.h"
#include "platform/fltk/toolkit_entry.h"
#include "platform/forms/application.h"

namespace platform::fltk::accessibility {
namespace {

constexpr std::string_view kModuleName = "rgb-test-accessibility.so";

std::string ExecutableDirectory() {
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(length));
  return path.substr(0, path.rfind('/') + 1);
}

// Beside the program in the build tree; in its library folder once installed.
void* OpenModule() {
  const std::string directory = ExecutableDirectory();
  if (directory.empty()) return nullptr;
  for (const std::string_view relative : {std::string_view(), std::string_view(RGB_MODULE_DIR)}) {
    const std::string path = directory + std::string(relative) + std::string(kModuleName);
    // dlopen would print nothing for a missing file either, but a check costs less than its
    // search.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) continue;
    if (void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
  }
  return nullptr;
}

}  // namespace

bool SessionCouldAskForAccessibility() {
  const char* off = std::getenv("NO_AT_BRIDGE");
  if (off != nullptr && std::string_view(off) == "1") return false;
  return !SessionBusAddress().empty();
}

AccessibilityLoader::AccessibilityLoader(Display* display, std::string program_name)
    : display_(display),
      program_name_(std::move(program_name)),
      allowed_(SessionCouldAskForAccessibility()) {}

AccessibilityLoader::~AccessibilityLoader() {
  assert(windows_.empty() && "a window outlived the backend's session");
  Fl::remove_timeout(StartWatching, this);
  end_signals_.reset();
  if (stop_module_ != nullptr) stop_module_();
}

void AccessibilityLoader::EndNow() noexcept {
  if (EndFunction* end = std::exchange(end_module_, nullptr)) end();
}

void AccessibilityLoader::KeepToolkitFailure() const noexcept { fltk::KeepToolkitFailure(); }

void AccessibilityLoader::FirstFrameShown() {
  if (!allowed_ || watch_asked_) return;
  watch_asked_ = true;
  Fl::add_timeout(0.0, StartWatching, this);
}

void AccessibilityLoader::StartWatching(void* data) {
  auto* loader = static_cast<AccessibilityLoader*>(data);
  CallFromToolkit([loader] { loader->watch_.Start([loader] { loader->LoadModule(); }); });
}

// Loaded only once the desktop asks for it: ATK, the bridge and GLib cost milliseconds and
// megabytes that a program nobody reads with should not pay.
void AccessibilityLoader::LoadModule() {
  void* module = OpenModule();
  if (module == nullptr) return;
  auto* start = reinterpret_cast<StartFunction*>(dlsym(module, kStartFunctionName));
  auto* stop = reinterpret_cast<StopFunction*>(dlsym(module, kStopFunctionName));
  auto* end = reinterpret_cast<EndFunction*>(dlsym(module, kEndFunctionName));
  if (start == nullptr || stop == nullptr || end == nullptr) return;
  // A module that could not start has nothing running; nobody is served this run.
  serving_ = start(*this);
  if (!serving_) return;
  stop_module_ = stop;
  end_module_ = end;
  // A signal from outside (logout, a terminal's Ctrl+C) ends the program as Exit does, through
  // its loop, so the bridge removes its socket as it goes.
  end_signals_ = std::make_unique<EndSignals>([] {
    if (Application != nullptr) Application->Terminate();
  });
}

void AccessibilityLoader::AddWindow(const AccessibleWindow& window) {
  windows_.push_back(&window);
  if (listener_ != nullptr) listener_->WindowAdded(window);
}

void AccessibilityLoader::RemoveWindow(const AccessibleWindow& window) {
  const auto found = std::find(windows_.begin(), windows_.end(), &window);
  if (found == windows_.end()) return;
  if (listener_ != nullptr) listener_->WindowRemoved(window);
  windows_.erase(found);
}

}  // namespace platform::fltk::accessibility
