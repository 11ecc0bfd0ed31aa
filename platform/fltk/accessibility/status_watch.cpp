// Sections: libdbus, loaded at run time; the bus's address; the connection served from the
// toolkit's loop (its descriptors); the status reads and what the bus says back.
#include "platform/fltk/accessibility/status_watch.h"

#include <FL/Fl.H>
#include <dbus/dbus.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/fltk/toolkit_entry.h"

namespace platform::fltk::accessibility {
namespace {

// The entry points the watch uses, looked up in the library once it is loaded. The header
// gives their types; the program does not link the library.
#define RGB_DBUS_FUNCTIONS(X)               \
  X(dbus_error_init)                        \
  X(dbus_error_free)                        \
  X(dbus_connection_open_private)           \
  X(dbus_connection_set_exit_on_disconnect) \
  X(dbus_connection_set_watch_functions)    \
  X(dbus_connection_add_filter)             \
  X(dbus_connection_send)                   \
  X(dbus_connection_dispatch)               \
  X(dbus_connection_close)                  \
  X(dbus_connection_unref)                  \
  X(dbus_watch_get_unix_fd)                 \
  X(dbus_watch_get_flags)                   \
  X(dbus_watch_get_enabled)                 \
  X(dbus_watch_handle)                      \
  X(dbus_bus_add_match)                     \
  X(dbus_message_new_method_call)           \
  X(dbus_message_append_args)               \
  X(dbus_message_set_auto_start)            \
  X(dbus_message_unref)                     \
  X(dbus_message_get_type)                  \
  X(dbus_message_get_reply_serial)          \
  X(dbus_message_is_signal)                 \
  X(dbus_message_iter_init)                 \
  X(dbus_message_iter_get_arg_type)         \
  X(dbus_message_iter_recurse)              \
  X(dbus_message_iter_get_basic)

struct Functions {
#define RGB_DBUS_POINTER(name) decltype(&::name) name = nullptr;
  RGB_DBUS_FUNCTIONS(RGB_DBUS_POINTER)
#undef RGB_DBUS_POINTER
};

// The library stays loaded once loaded: the accessibility bridge, if it starts, loads the same
// one, and a library with connections behind it is not safely unloaded.
bool Load(Functions& functions) {
  void* library = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  bool complete = true;
#define RGB_DBUS_LOOKUP(name)                                                  \
  functions.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name)); \
  complete &= functions.name != nullptr;
  RGB_DBUS_FUNCTIONS(RGB_DBUS_LOOKUP)
#undef RGB_DBUS_LOOKUP
  return complete;
}

constexpr const char kBusName[] = "org.a11y.Bus";
constexpr const char kBusPath[] = "/org/a11y/bus";
constexpr const char kStatusInterface[] = "org.a11y.Status";
constexpr const char kProperties[] = "org.freedesktop.DBus.Properties";
constexpr const char kDaemon[] = "org.freedesktop.DBus";
constexpr const char* const kStatusProperties[] = {"IsEnabled", "ScreenReaderEnabled"};

}  // namespace

std::string SessionBusAddress() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return address;
  // Without an address, GLib and libdbus look at the standard place; anything else would have
  // them launch a whole bus stack of their own.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return {};
  const std::string path = std::string(runtime) + "/bus";
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return {};
  // An address escapes every byte outside its plain set as %XX.
  std::string escaped = "unix:path=";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || std::string_view("_-/.\\").find(c) != std::string_view::npos) {
      escaped += c;
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      escaped += '%';
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 0xF];
    }
  }
  return escaped;
}

// The connection, served from the toolkit's loop: libdbus says which descriptors it needs
// watched (a watch each for reading and for writing); the toolkit calls back when one is ready.
// libdbus changes its watches from inside its calls, which may run from a descriptor callback,
// while the toolkit walks its descriptor list: so the toolkit's registrations follow libdbus's
// watches from a timeout, never from inside a callback.
struct StatusWatch::Bus {
  Functions dbus;
  DBusConnection* connection = nullptr;
  std::vector<DBusWatch*> watches;
  // What the toolkit watches: descriptor and condition (FL_READ or FL_WRITE).
  std::vector<std::pair<int, int>> registered;
  // The serial of the latest read of each property; a reply to an older one is not waited for.
  // Fixed in size: nothing here grows however often the status changes.
  dbus_uint32_t reads[std::size(kStatusProperties)] = {};
  std::function<void()> on_enabled;
  bool over = false;
  bool enabled = false;

  // Closing may tell of watches going, which asks for a sync: the timeouts go after it.
  ~Bus() {
    Close();
    Fl::remove_timeout(SyncRegistrations, this);
    Fl::remove_timeout(Finish, this);
  }

  void Close() {
    for (const auto& [descriptor, condition] : registered) Fl::remove_fd(descriptor, condition);
    registered.clear();
    if (connection == nullptr) return;
    dbus.dbus_connection_close(connection);
    dbus.dbus_connection_unref(std::exchange(connection, nullptr));
    watches.clear();
  }

  void ScheduleSync() { Fl::add_timeout(0.0, SyncRegistrations, this); }

  static void SyncRegistrations(void* data) {
    auto* bus = static_cast<Bus*>(data);
    CallFromToolkit([bus] { bus->Sync(); });
  }

  void Sync() {
    std::vector<std::pair<int, int>> wanted;
    for (DBusWatch* watch : watches) {
      if (!dbus.dbus_watch_get_enabled(watch)) continue;
      const int descriptor = dbus.dbus_watch_get_unix_fd(watch);
      // The toolkit's select() cannot watch descriptors from 1024 up.
      if (descriptor < 0 || descriptor >= FD_SETSIZE) continue;
      const unsigned flags = dbus.dbus_watch_get_flags(watch);
      if (flags & DBUS_WATCH_READABLE) wanted.emplace_back(descriptor, FL_READ);
      if (flags & DBUS_WATCH_WRITABLE) wanted.emplace_back(descriptor, FL_WRITE);
    }
    for (const auto& old : registered) {
      if (std::find(wanted.begin(), wanted.end(), old) == wanted.end()) {
        Fl::remove_fd(old.first, old.second);
      }
    }
    for (const auto& now : wanted) {
      if (std::find(registered.begin(), registered.end(), now) == registered.end()) {
        Fl::add_fd(now.first, now.second, now.second == FL_READ ? OnReadable : OnWritable, this);
      }
    }
    registered = std::move(wanted);
  }

  void Handle(int descriptor, unsigned condition) {
    if (over || connection == nullptr) return;
    for (DBusWatch* watch : std::vector<DBusWatch*>(watches)) {
      if (dbus.dbus_watch_get_unix_fd(watch) == descriptor && dbus.dbus_watch_get_enabled(watch) &&
          (dbus.dbus_watch_get_flags(watch) & condition) != 0) {
        dbus.dbus_watch_handle(watch, condition);
      }
    }
    // Each message goes to the filter below; what it leaves unhandled is dropped.
    while (!over && connection != nullptr &&
           dbus.dbus_connection_dispatch(connection) == DBUS_DISPATCH_DATA_REMAINS) {
    }
  }

  static void OnReadable(int descriptor, void* data) {
    auto* bus = static_cast<Bus*>(data);
    CallFromToolkit([bus, descriptor] { bus->Handle(descriptor, DBUS_WATCH_READABLE); });
  }
  static void OnWritable(int descriptor, void* data) {
    auto* bus = static_cast<Bus*>(data);
    CallFromToolkit([bus, descriptor] { bus->Handle(descriptor, DBUS_WATCH_WRITABLE); });
  }

  static dbus_bool_t AddWatch(DBusWatch* watch, void* data) {
    auto* bus = static_cast<Bus*>(data);
    bus->watches.push_back(watch);
    bus->ScheduleSync();
    return TRUE;
  }
  static void RemoveWatch(DBusWatch* watch, void* data) {
    auto* bus = static_cast<Bus*>(data);
    std::erase(bus->watches, watch);
    bus->ScheduleSync();
  }
  static void ToggleWatch(DBusWatch*, void* data) { static_cast<Bus*>(data)->ScheduleSync(); }

  // The watch ends (its work done, or the bus gone) from a timeout: the connection goes, and
  // whatever the status starts, starts, outside libdbus's and the toolkit's callbacks.
  void Stop() {
    if (over) return;
    over = true;
    Fl::add_timeout(0.0, Finish, this);
  }

  static void Finish(void* data) {
    auto* bus = static_cast<Bus*>(data);
    CallFromToolkit([bus] {
      bus->Close();
      if (!bus->enabled) return;
      std::function<void()> on_enabled = std::move(bus->on_enabled);
      on_enabled();
    });
  }

  bool Call(const char* destination, const char* path, const char* interface, const char* member,
            const char* first, const char* second, bool auto_start, dbus_uint32_t* serial) {
    DBusMessage* message = dbus.dbus_message_new_method_call(destination, path, interface, member);
    if (message == nullptr) return false;
    bool sent = true;
    if (first != nullptr) {
      sent = dbus.dbus_message_append_args(message, DBUS_TYPE_STRING, &first, DBUS_TYPE_STRING,
                                           &second, DBUS_TYPE_INVALID);
    }
    dbus.dbus_message_set_auto_start(message, auto_start);
    sent = sent && dbus.dbus_connection_send(connection, message, serial);
    dbus.dbus_message_unref(message);
    return sent;
  }

  // Both properties are read; either one true is enough.
  bool ReadStatus() {
    for (std::size_t i = 0; i < std::size(kStatusProperties); ++i) {
      if (!Call(kBusName, kBusPath, kProperties, "Get", kStatusInterface, kStatusProperties[i],
                false, &reads[i])) {
        return false;
      }
    }
    return true;
  }

  // The boolean inside a reply of signature "v"; false for anything else.
  bool ReplyIsTrue(DBusMessage* reply) {
    DBusMessageIter body;
    DBusMessageIter variant;
    if (!dbus.dbus_message_iter_init(reply, &body) ||
        dbus.dbus_message_iter_get_arg_type(&body) != DBUS_TYPE_VARIANT) {
      return false;
    }
    dbus.dbus_message_iter_recurse(&body, &variant);
    if (dbus.dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_BOOLEAN) return false;
    dbus_bool_t value = FALSE;
    dbus.dbus_message_iter_get_basic(&variant, &value);
    return value;
  }

  // What the bus said: a status read answered (or refused: the launcher is not there), a change
  // of the status or of the launcher's presence, after which the status is read again, or the
  // end of the connection.
  void Heard(DBusMessage* message) {
    if (over) return;
    if (dbus.dbus_message_is_signal(message, DBUS_INTERFACE_LOCAL, "Disconnected")) {
      Stop();
      return;
    }
    const int type = dbus.dbus_message_get_type(message);
    if (type == DBUS_MESSAGE_TYPE_SIGNAL) {
      if (!ReadStatus()) Stop();
      return;
    }
    if (type != DBUS_MESSAGE_TYPE_METHOD_RETURN && type != DBUS_MESSAGE_TYPE_ERROR) return;
    const dbus_uint32_t serial = dbus.dbus_message_get_reply_serial(message);
    dbus_uint32_t* read = std::find(std::begin(reads), std::end(reads), serial);
    if (serial == 0 || read == std::end(reads)) return;
    *read = 0;
    if (type != DBUS_MESSAGE_TYPE_METHOD_RETURN || !ReplyIsTrue(message)) return;
    enabled = true;
    Stop();
  }

  static DBusHandlerResult Filter(DBusConnection*, DBusMessage* message, void* data) {
    static_cast<Bus*>(data)->Heard(message);
    return DBUS_HANDLER_RESULT_HANDLED;
  }
};

StatusWatch::StatusWatch() = default;

StatusWatch::~StatusWatch() = default;

bool StatusWatch::Start(std::function<void()> on_enabled) {
  if (bus_ != nullptr) return false;
  const std::string address = SessionBusAddress();
  if (address.empty()) return false;
  auto bus = std::make_unique<Bus>();
  Functions& dbus = bus->dbus;
  if (!Load(dbus)) return false;
  DBusError error;
  dbus.dbus_error_init(&error);
  // Connecting to a local socket is immediate; the rest (authentication, the bus's greeting)
  // goes on from the toolkit's loop as the bus answers, never waited for here.
  bus->connection = dbus.dbus_connection_open_private(address.c_str(), &error);
  dbus.dbus_error_free(&error);
  if (bus->connection == nullptr) return false;
  dbus.dbus_connection_set_exit_on_disconnect(bus->connection, FALSE);
  if (!dbus.dbus_connection_set_watch_functions(bus->connection, Bus::AddWatch, Bus::RemoveWatch,
                                                Bus::ToggleWatch, bus.get(), nullptr) ||
      !dbus.dbus_connection_add_filter(bus->connection, Bus::Filter, bus.get(), nullptr)) {
    return false;
  }
  bus->on_enabled = std::move(on_enabled);
  // The bus's greeting first, as every connection's first message; libdbus's own greeting call
  // would wait for the answer.
  const char* const rules[] = {
      "type='signal',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
      "path='/org/a11y/bus',arg0='org.a11y.Status'",
      "type='signal',sender='org.freedesktop.DBus',member='NameOwnerChanged',"
      "arg0='org.a11y.Bus'"};
  if (!bus->Call(kDaemon, DBUS_PATH_DBUS, kDaemon, "Hello", nullptr, nullptr, true, nullptr)) {
    return false;
  }
  // Without an error to fill, adding a rule sends it and does not wait.
  for (const char* rule : rules) dbus.dbus_bus_add_match(bus->connection, rule, nullptr);
  if (!bus->ReadStatus()) return false;
  bus->ScheduleSync();
  bus_ = std::move(bus);
  return true;
}

}  // namespace platform::fltk::accessibility
