#include "platform/fltk/accessibility_module/key_listeners.h"

#include <FL/Fl.H>
#include <X11/Xutil.h>

#include <utility>
#include <vector>

namespace platform::fltk::accessibility {
namespace {

// Keysyms of the form 0x01000000 + code point stand for that character.
constexpr unsigned kUnicodeKeysym = 0x01000000;

std::string Utf8Of(gunichar character) {
  char bytes[6];
  return std::string(bytes, static_cast<std::size_t>(g_unichar_to_utf8(character, bytes)));
}

// What the key types. XLookupString gives Latin-1 whatever the locale, and nothing for the
// keysyms beyond it that stand for a character.
std::string TypedText(XKeyEvent event, KeySym& keysym) {
  char latin1[16];
  const int count = XLookupString(&event, latin1, sizeof latin1, &keysym, nullptr);
  if (keysym >= kUnicodeKeysym + 0x100 && keysym <= kUnicodeKeysym + 0x10FFFF) {
    return Utf8Of(static_cast<gunichar>(keysym - kUnicodeKeysym));
  }
  std::string text;
  for (int i = 0; i < count; ++i) text += Utf8Of(static_cast<unsigned char>(latin1[i]));
  return text;
}

}  // namespace

KeyReport ReportKey(const XKeyEvent& event) {
  KeySym keysym = NoSymbol;
  KeyReport report{};
  report.type = event.type == KeyPress ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
  report.state = event.state;
  report.text = TypedText(event, keysym);
  report.keysym = static_cast<unsigned>(keysym);
  report.keycode = event.keycode;
  report.time = event.time;
  const bool visible =
      !report.text.empty() && g_unichar_isgraph(g_utf8_get_char_validated(report.text.c_str(), -1));
  if (visible || (!report.text.empty() && (event.state & ControlMask))) {
    report.string = report.text;
  } else {
    const char* name = keysym != NoSymbol ? XKeysymToString(keysym) : nullptr;
    report.string = name != nullptr ? name : report.text;
  }
  return report;
}

KeyListeners::~KeyListeners() { Clear(); }

// Whatever the bus has said is read first, without waiting: a bus that has gone is known as
// gone before the key is offered, not in the middle of the bridge's call.
bool KeyListeners::Offering() noexcept {
  return bus_ != nullptr && dbus_connection_read_write(bus_, 0) &&
         dbus_connection_get_is_connected(bus_);
}

void KeyListeners::Follow(DBusConnection* bus) {
  if (bus == nullptr || bus_ != nullptr) return;
  bus_ = dbus_connection_ref(bus);
}

void KeyListeners::StopFollowing() {
  if (bus_ != nullptr) dbus_connection_unref(std::exchange(bus_, nullptr));
}

guint KeyListeners::Add(AtkKeySnoopFunc listener, gpointer data) {
  if (listener == nullptr) return 0;
  const guint id = next_id_++;
  listeners_[id] = {listener, data};
  Watch(true);
  return id;
}

void KeyListeners::Remove(guint id) {
  listeners_.erase(id);
  if (listeners_.empty()) Watch(false);
}

void KeyListeners::Clear() {
  listeners_.clear();
  Watch(false);
  StopFollowing();
}

void KeyListeners::Watch(bool on) {
  if (on == watching_) return;
  watching_ = on;
  if (on) {
    Fl::add_system_handler(OnSystemEvent, this);
  } else {
    Fl::remove_system_handler(OnSystemEvent);
  }
}

bool KeyListeners::Offer(const XKeyEvent& event) {
  if (event.type == last_type_ && event.keycode == last_keycode_ && event.time == last_time_ &&
      event.serial == last_serial_) {
    return false;
  }
  last_type_ = event.type;
  last_keycode_ = event.keycode;
  last_time_ = event.time;
  last_serial_ = event.serial;
  const KeyReport report = ReportKey(event);
  AtkKeyEventStruct atk_event{};
  atk_event.type = report.type;
  atk_event.state = report.state;
  atk_event.keyval = report.keysym;
  atk_event.length = static_cast<gint>(report.text.size());
  atk_event.string = const_cast<gchar*>(report.string.c_str());
  atk_event.keycode = static_cast<guint16>(report.keycode);
  atk_event.timestamp = static_cast<guint32>(report.time);
  // A listener may remove itself, or others, while it runs: the list is copied first.
  const std::vector<std::pair<AtkKeySnoopFunc, gpointer>> listeners = [this] {
    std::vector<std::pair<AtkKeySnoopFunc, gpointer>> copy;
    for (const auto& [id, listener] : listeners_) copy.push_back(listener);
    return copy;
  }();
  bool taken = false;
  for (const auto& [listener, data] : listeners) taken |= listener(&atk_event, data) != 0;
  return taken;
}

// The toolkit's raw events, before it (and its input method) sees them.
int KeyListeners::OnSystemEvent(void* event, void* data) {
  const auto* x_event = static_cast<const XEvent*>(event);
  if (x_event->type != KeyPress && x_event->type != KeyRelease) return 0;
  auto* listeners = static_cast<KeyListeners*>(data);
  try {
    listeners->before_each_key_();
    if (!listeners->Offering()) return 0;
    return listeners->Offer(x_event->xkey) ? 1 : 0;
  } catch (...) {
    listeners->keep_failure_();
    return 0;
  }
}

}  // namespace platform::fltk::accessibility
