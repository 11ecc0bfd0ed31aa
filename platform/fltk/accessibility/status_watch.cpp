#include "platform/fltk/accessibility/status_watch.h"

#include <gio/gio.h>

namespace platform::fltk::accessibility {
namespace {

constexpr char kBusName[] = "org.a11y.Bus";
constexpr char kBusPath[] = "/org/a11y/bus";
constexpr char kStatusInterface[] = "org.a11y.Status";
constexpr char kPropertiesInterface[] = "org.freedesktop.DBus.Properties";

struct Watch {
  void (*on_enabled)() = nullptr;
  bool reported = false;
  GDBusConnection* connection = nullptr;
};

Watch watch;

// `properties` is an a{sv} of the status interface's properties, whole or changed.
void Consider(GVariant* properties) {
  gboolean is_enabled = FALSE;
  gboolean screen_reader = FALSE;
  g_variant_lookup(properties, "IsEnabled", "b", &is_enabled);
  g_variant_lookup(properties, "ScreenReaderEnabled", "b", &screen_reader);
  if (!(is_enabled || screen_reader) || watch.reported) return;
  watch.reported = true;
  watch.on_enabled();
}

void OnStatusRead(GObject* source, GAsyncResult* result, gpointer) {
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
  // No reply: the launcher went away meanwhile; it is read again when it comes back.
  if (reply == nullptr) return;
  GVariant* properties = g_variant_get_child_value(reply, 0);
  Consider(properties);
  g_variant_unref(properties);
  g_variant_unref(reply);
}

void OnStatusChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                     GVariant* parameters, gpointer) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
  const gchar* interface = nullptr;
  GVariant* changed = nullptr;
  g_variant_get(parameters, "(&s@a{sv}@as)", &interface, &changed, nullptr);
  if (g_strcmp0(interface, kStatusInterface) == 0) Consider(changed);
  g_variant_unref(changed);
}

// The launcher is on the bus (now or later): read its status. Never auto-started: a session
// where nobody started it has nobody to read the window.
void OnLauncherAppeared(GDBusConnection* connection, const gchar*, const gchar*, gpointer) {
  g_dbus_connection_call(connection, kBusName, kBusPath, kPropertiesInterface, "GetAll",
                         g_variant_new("(s)", kStatusInterface), G_VARIANT_TYPE("(a{sv})"),
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, OnStatusRead, nullptr);
}

void OnSessionBus(GObject*, GAsyncResult* result, gpointer) {
  GDBusConnection* connection = g_bus_get_finish(result, nullptr);
  if (connection == nullptr) return;
  // GDBus would raise SIGTERM in the program when the session bus closes; the window outlives it.
  g_dbus_connection_set_exit_on_close(connection, FALSE);
  watch.connection = connection;
  // Subscribed before the first read, so no change falls between the two.
  g_dbus_connection_signal_subscribe(connection, kBusName, kPropertiesInterface,
                                     "PropertiesChanged", kBusPath, kStatusInterface,
                                     G_DBUS_SIGNAL_FLAGS_NONE, OnStatusChanged, nullptr, nullptr);
  g_bus_watch_name_on_connection(connection, kBusName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                 OnLauncherAppeared, nullptr, nullptr, nullptr);
}

}  // namespace

bool WatchAccessibilityStatus(void (*on_enabled)()) {
  if (watch.on_enabled != nullptr) return true;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (address == nullptr) return false;
  g_free(address);
  watch.on_enabled = on_enabled;
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, OnSessionBus, nullptr);
  return true;
}

}  // namespace platform::fltk::accessibility
