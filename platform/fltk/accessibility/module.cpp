// The accessibility module's entry: loaded by the program only once the desktop's accessibility
// status asks for screen readers. It serves GLib from the toolkit's loop and starts the AT-SPI
// bridge.
#include "platform/fltk/accessibility/accessible_host.h"
#include "platform/fltk/accessibility/atk_root.h"
#include "platform/fltk/accessibility/glib_pump.h"
#include "platform/fltk/accessibility/widget_accessible.h"

namespace platform::fltk::accessibility {
namespace {

// Kept for the life of the process: the bridge's objects reach the windows through it.
Host host;

}  // namespace
}  // namespace platform::fltk::accessibility

extern "C" __attribute__((visibility("default"))) bool rgb_accessibility_start(
    const platform::fltk::accessibility::Host& given) {
  using namespace platform::fltk::accessibility;
  static_assert(std::is_same_v<decltype(rgb_accessibility_start), StartFunction>);
  host = given;
  SetAccessibleDisplay(host.display);
  ServeGlibFromToolkit(NoticeChanges, host.keep_toolkit_failure);
  StartBridge(host);
  return true;
}
