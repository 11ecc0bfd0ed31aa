// The accessibility module's entry: loaded by the program only when a session bus exists. It
// serves GLib from the toolkit's loop, watches the desktop's accessibility status, and starts the
// AT-SPI bridge the first time the status asks for it.
#include "platform/fltk/accessibility/accessible_host.h"
#include "platform/fltk/accessibility/atk_root.h"
#include "platform/fltk/accessibility/glib_pump.h"
#include "platform/fltk/accessibility/status_watch.h"
#include "platform/fltk/accessibility/widget_accessible.h"

namespace platform::fltk::accessibility {
namespace {

// A copy: the status may turn on long after the host's start call has returned.
Host host;

void OnEnabled() { StartBridge(host); }

}  // namespace
}  // namespace platform::fltk::accessibility

extern "C" __attribute__((visibility("default"))) bool rgb_accessibility_start(
    const platform::fltk::accessibility::Host& given) {
  using namespace platform::fltk::accessibility;
  static_assert(std::is_same_v<decltype(rgb_accessibility_start), StartFunction>);
  host = given;
  SetAccessibleDisplay(host.display);
  ServeGlibFromToolkit(NoticeChanges, host.keep_toolkit_failure);
  return WatchAccessibilityStatus(OnEnabled);
}
