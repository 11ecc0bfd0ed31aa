#include "platform/fltk/accessibility/accessibility_loader.h"

#include <FL/Fl.H>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/fltk/accessibility/status_watch.h"
#include "platform/fltk/toolkit_entry.h"

namespace platform::fltk::accessibility {
namespace {

constexpr std::string_view kModuleName = "rgb-test-accessibility.so";

struct State {
  Host host{};
  bool prepared = false;
  bool load_asked = false;
  std::vector<const AccessibleWindow*> windows;
  WindowListener* listener = nullptr;
};

State& TheState() {
  static State state;
  return state;
}

std::span<const AccessibleWindow* const> Windows() { return TheState().windows; }

void Listen(WindowListener* listener) { TheState().listener = listener; }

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

// Loaded only once the desktop asks for it: ATK, the bridge and GLib cost milliseconds and
// megabytes that a program nobody reads with should not pay.
void LoadModule() {
  void* module = OpenModule();
  if (module == nullptr) return;
  auto* start = reinterpret_cast<StartFunction*>(dlsym(module, kStartFunctionName));
  // The module stays loaded for the rest of the run: its objects are registered with GLib.
  if (start != nullptr) start(TheState().host);
}

void StartWatching(void*) {
  CallFromToolkit([] { WatchAccessibilityStatus(LoadModule); });
}

}  // namespace

bool SessionCouldAskForAccessibility() {
  const char* off = std::getenv("NO_AT_BRIDGE");
  if (off != nullptr && std::string_view(off) == "1") return false;
  return !SessionBusSocket().empty();
}

void PrepareAccessibility(Display* display, std::string program_name) {
  State& state = TheState();
  state.host = Host{display, std::move(program_name), KeepToolkitFailure, Windows, Listen};
  state.prepared = SessionCouldAskForAccessibility();
}

void FirstFrameShown() {
  State& state = TheState();
  if (!state.prepared || state.load_asked) return;
  state.load_asked = true;
  Fl::add_timeout(0.0, StartWatching);
}

void AddAccessibleWindow(const AccessibleWindow& window) {
  State& state = TheState();
  state.windows.push_back(&window);
  if (state.listener != nullptr) state.listener->WindowAdded(window);
}

void RemoveAccessibleWindow(const AccessibleWindow& window) {
  State& state = TheState();
  const auto found = std::find(state.windows.begin(), state.windows.end(), &window);
  if (found == state.windows.end()) return;
  if (state.listener != nullptr) state.listener->WindowRemoved(window);
  state.windows.erase(found);
}

}  // namespace platform::fltk::accessibility
