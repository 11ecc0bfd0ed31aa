// Keys for screen readers: every key pressed or released in the program's windows goes to the
// listeners the AT-SPI bridge registers (it hands them on to the screen reader) before the
// toolkit sees it, as GTK's key snooper does. A listener that takes the key (a screen reader's
// own command: Insert+t, the keypad's review keys) keeps it from the program. Keys are offered
// only while the bridge is connected to the accessibility bus: once the bus is gone, the bridge's
// listener would try to connect again and, failing, end the process.
#pragma once

#include <X11/Xlib.h>
#include <atk/atk.h>
#include <dbus/dbus.h>

#include <functional>
#include <map>
#include <string>
#include <utility>

namespace platform::fltk::accessibility {

// What a key event tells a screen reader: the keysym after the modifiers, and as its string the
// text it types when that is a visible character (or Ctrl is held), else the keysym's name
// ("BackSpace", "KP_Enter"), as GTK reports keys.
struct KeyReport {
  AtkKeyEventType type;
  unsigned state;
  unsigned keysym;
  std::string text;    // what the key types, UTF-8; empty for none
  std::string string;  // the text or the keysym's name
  unsigned keycode;
  unsigned long time;
};

// `event` (a KeyPress or KeyRelease) as reported to screen readers.
KeyReport ReportKey(const XKeyEvent& event);

class KeyListeners {
 public:
  // `before_each_key` runs before a key is offered: what the last key changed is reported first,
  // however fast the keys come. What either throws goes to `keep_failure`, called from a catch
  // block, and not through the toolkit.
  KeyListeners(std::function<void()> before_each_key, std::function<void()> keep_failure)
      : before_each_key_(std::move(before_each_key)), keep_failure_(std::move(keep_failure)) {}
  // Stops watching the toolkit's events.
  ~KeyListeners();
  KeyListeners(const KeyListeners&) = delete;
  KeyListeners& operator=(const KeyListeners&) = delete;

  // ATK's hooks. The toolkit's raw events are watched while any listener is registered.
  guint Add(AtkKeySnoopFunc listener, gpointer data);
  void Remove(guint id);
  // Forgets every listener and stops watching.
  void Clear();

  // Offers keys from now on while `bus`, the bridge's connection to the accessibility bus, is
  // connected. Until this is called, and after Clear, no key is offered.
  void Follow(DBusConnection* bus);

  // Hands `event` to every listener; true when one of them took it.
  bool Offer(const XKeyEvent& event);

 private:
  static int OnSystemEvent(void* event, void* listeners);
  void Watch(bool on);
  void StopFollowing();
  bool Offering() noexcept;

  std::function<void()> before_each_key_;
  std::function<void()> keep_failure_;
  std::map<guint, std::pair<AtkKeySnoopFunc, gpointer>> listeners_;
  guint next_id_ = 1;
  bool watching_ = false;
  // The bridge's connection, referenced while followed.
  DBusConnection* bus_ = nullptr;
  // The last event offered. An input method hands a key it does not take back to the program
  // as the same event again; the listeners heard it once already.
  int last_type_ = 0;
  unsigned last_keycode_ = 0;
  unsigned long last_time_ = 0;
  unsigned long last_serial_ = 0;
};

}  // namespace platform::fltk::accessibility
