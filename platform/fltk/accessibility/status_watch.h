// Watches the desktop's accessibility status (org.a11y.Status IsEnabled and ScreenReaderEnabled,
// on the session bus) through libdbus-1, which the watch loads when it starts (after the first
// frame, as Qt does), so that the program links no D-Bus library and a session without a bus
// loads none. Served from the toolkit's loop, without waiting on the bus. Nothing is activated:
// the bus launcher is asked only when it is already there, and followed as it comes and goes.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform::fltk::accessibility {

// The session bus's address: DBUS_SESSION_BUS_ADDRESS, or the standard place
// ($XDG_RUNTIME_DIR/bus) when that is a socket; empty when there is none.
std::string SessionBusAddress();

// One watch over one private connection to the session bus.
class StatusWatch {
 public:
  StatusWatch();
  // Closes the connection; `on_enabled` is not run after.
  ~StatusWatch();
  StatusWatch(const StatusWatch&) = delete;
  StatusWatch& operator=(const StatusWatch&) = delete;

  // Starts watching; `on_enabled` runs once, from the toolkit's loop, the first time either
  // property is true. Returns false (and watches nothing) when there is no session bus, libdbus
  // cannot be loaded, or the bus cannot be reached. Once per watch.
  bool Start(std::function<void()> on_enabled);

  // libdbus's entry points and the connection: in status_watch.cpp only.
  struct Bus;

 private:
  std::unique_ptr<Bus> bus_;
};

}  // namespace platform::fltk::accessibility
