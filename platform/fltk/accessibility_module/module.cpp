// The accessibility module's entry: loaded by the program only once the desktop's accessibility
// status asks for screen readers.
#include "platform/fltk/accessibility_module/module.h"

#include <atk-bridge.h>
#include <atspi/atspi.h>

#include <cassert>
#include <type_traits>

namespace platform::fltk::accessibility {
namespace {

// The one file-scope variable of the module: ATK's AtkUtil hooks and the objects' class
// functions are plain C functions without data of ours, and they reach the module through it.
Module* running = nullptr;

}  // namespace

Module::Module(Host& host)
    : host_(&host),
      pump_([this] { tree_.NoticeChanges(); }, [this] { KeepFailure(); }),
      keys_([this] { tree_.NoticeChanges(); }, [this] { KeepFailure(); }) {}

void Module::KeepFailure() noexcept {
  if (host_ != nullptr) host_->KeepToolkitFailure();
}

bool Module::Start() {
  if (!pump_.Start()) return false;
  if (!tree_.StartBridge(*host_)) {
    pump_.Stop();
    return false;
  }
  // The bridge has just connected: libatspi hands out that connection, without connecting again.
  keys_.Follow(atspi_get_a11y_bus());
  return true;
}

void Module::Stop() {
  keys_.Clear();
  tree_.Detach();
  pump_.Stop();
  host_ = nullptr;
}

Module& RunningModule() noexcept {
  assert(running != nullptr);
  return *running;
}

}  // namespace platform::fltk::accessibility

using platform::fltk::accessibility::Host;
using platform::fltk::accessibility::Module;

extern "C" __attribute__((visibility("default"))) bool rgb_accessibility_start(Host& host) {
  using namespace platform::fltk::accessibility;
  static_assert(std::is_same_v<decltype(rgb_accessibility_start), StartFunction>);
  if (running != nullptr) return false;
  running = new Module(host);
  return running->Start();
}

extern "C" __attribute__((visibility("default"))) void rgb_accessibility_end() {
  using namespace platform::fltk::accessibility;
  static_assert(std::is_same_v<decltype(rgb_accessibility_end), EndFunction>);
  // The bridge's own cleanup removes its socket; nothing of the module runs after it.
  if (running != nullptr) atk_bridge_adaptor_cleanup();
}

extern "C" __attribute__((visibility("default"))) void rgb_accessibility_stop() {
  using namespace platform::fltk::accessibility;
  static_assert(std::is_same_v<decltype(rgb_accessibility_stop), StopFunction>);
  if (running != nullptr) running->Stop();
}
