#include "platform/fltk/accessibility/atk_root.h"

#include <FL/Enumerations.H>
#include <atk-bridge.h>
#include <atk/atk.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/fltk/accessibility/widget_accessible.h"
#include "platform/fltk/form_window_accessible.h"

struct RgbApplicationAccessible {
  AtkObject parent;
};
struct RgbApplicationAccessibleClass {
  AtkObjectClass parent_class;
};
struct RgbUtil {
  AtkUtil parent;
};
struct RgbUtilClass {
  AtkUtilClass parent_class;
};

namespace platform::fltk::accessibility {
namespace {

struct Tree {
  AtkObject* root = nullptr;
  std::vector<AtkObject*> frames;
  std::string toolkit_version;
  // Listener id → (signal, emission hook), for the bridge to remove them again.
  std::map<guint, std::pair<guint, gulong>> listeners;
  guint next_listener = 1;
};

Tree tree;

gint ApplicationChildCount(AtkObject*) { return static_cast<gint>(tree.frames.size()); }

// A new reference, as ATK's callers expect; nullptr for an index out of range.
AtkObject* ApplicationRefChild(AtkObject*, gint index) {
  if (index < 0 || static_cast<std::size_t>(index) >= tree.frames.size()) return nullptr;
  return static_cast<AtkObject*>(g_object_ref(tree.frames[static_cast<std::size_t>(index)]));
}

AtkObject* GetRoot() { return tree.root; }
const gchar* GetToolkitName() { return "FLTK"; }
const gchar* GetToolkitVersion() { return tree.toolkit_version.c_str(); }

// The bridge names events as "toolkit:type:signal" ("Gtk:AtkObject:state-change") or, for
// windows, "window:signal". Each becomes an emission hook on that signal, or the bridge would
// never hear of an event. Called from C: running out of memory here ends the program, as it
// does anywhere in GLib.
guint AddGlobalEventListener(GSignalEmissionHook listener, const gchar* event_type) noexcept {
  gchar** parts = g_strsplit(event_type, ":", 3);
  const guint count = g_strv_length(parts);
  std::string type_name;
  std::string signal_name;
  if (count == 3) {
    type_name = parts[1];
    signal_name = parts[2];
  } else if (count == 2 && g_strcmp0(parts[0], "window") == 0) {
    type_name = "AtkWindow";
    signal_name = parts[1];
  }
  g_strfreev(parts);
  const GType type = g_type_from_name(type_name.c_str());
  if (type == 0) return 0;
  // A signal is known only once its class or interface has been set up.
  gpointer type_reference =
      G_TYPE_IS_INTERFACE(type) ? g_type_default_interface_ref(type) : g_type_class_ref(type);
  const guint signal = g_signal_lookup(signal_name.c_str(), type);
  if (G_TYPE_IS_INTERFACE(type)) {
    g_type_default_interface_unref(type_reference);
  } else {
    g_type_class_unref(type_reference);
  }
  if (signal == 0) return 0;
  const gulong hook = g_signal_add_emission_hook(signal, 0, listener, nullptr, nullptr);
  const guint id = tree.next_listener++;
  tree.listeners[id] = {signal, hook};
  return id;
}

void RemoveGlobalEventListener(guint id) {
  const auto found = tree.listeners.find(id);
  if (found == tree.listeners.end()) return;
  g_signal_remove_emission_hook(found->second.first, found->second.second);
  tree.listeners.erase(found);
}

void RenumberFrames() {
  for (std::size_t i = 0; i < tree.frames.size(); ++i) {
    SetFrameIndex(tree.frames[i], static_cast<int>(i));
  }
}

class WindowsSeen final : public WindowListener {
 public:
  void WindowAdded(const AccessibleWindow& window) override {
    const int index = static_cast<int>(tree.frames.size());
    AtkObject* frame = NewFormWindowAccessible(window, tree.root, index);
    tree.frames.push_back(frame);
    // Screen readers that keep a copy of the tree learn of the window this way.
    g_signal_emit_by_name(tree.root, "children-changed::add", index, frame);
  }

  void WindowRemoved(const AccessibleWindow& window) override {
    const auto found =
        std::find_if(tree.frames.begin(), tree.frames.end(),
                     [&window](AtkObject* frame) { return WindowOf(frame) == &window; });
    if (found == tree.frames.end()) return;
    AtkObject* frame = *found;
    const int index = static_cast<int>(found - tree.frames.begin());
    RetireFormWindowAccessible(frame);
    tree.frames.erase(found);
    RenumberFrames();
    g_signal_emit_by_name(tree.root, "children-changed::remove", index, frame);
    g_object_unref(frame);
  }
};

WindowsSeen windows_seen;

}  // namespace
}  // namespace platform::fltk::accessibility

G_DEFINE_TYPE(RgbApplicationAccessible, rgb_application_accessible, ATK_TYPE_OBJECT)

static void rgb_application_accessible_init(RgbApplicationAccessible*) {}

static void rgb_application_accessible_class_init(RgbApplicationAccessibleClass* type) {
  AtkObjectClass* object = ATK_OBJECT_CLASS(type);
  object->get_n_children = platform::fltk::accessibility::ApplicationChildCount;
  object->ref_child = platform::fltk::accessibility::ApplicationRefChild;
}

G_DEFINE_TYPE(RgbUtil, rgb_util, ATK_TYPE_UTIL)

static void rgb_util_init(RgbUtil*) {}

// ATK's functions (atk_get_root and the rest) read the base class, not ours: the hooks go there.
static void rgb_util_class_init(RgbUtilClass*) {
  auto* util = ATK_UTIL_CLASS(g_type_class_peek(ATK_TYPE_UTIL));
  util->get_root = platform::fltk::accessibility::GetRoot;
  util->get_toolkit_name = platform::fltk::accessibility::GetToolkitName;
  util->get_toolkit_version = platform::fltk::accessibility::GetToolkitVersion;
  util->add_global_event_listener = platform::fltk::accessibility::AddGlobalEventListener;
  util->remove_global_event_listener = platform::fltk::accessibility::RemoveGlobalEventListener;
}

namespace platform::fltk::accessibility {

void StartBridge(const Host& host) {
  if (tree.root != nullptr) return;
  tree.toolkit_version = std::to_string(FL_MAJOR_VERSION) + "." + std::to_string(FL_MINOR_VERSION) +
                         "." + std::to_string(FL_PATCH_VERSION);
  // The class is set up (and with it ATK's hooks) before the bridge asks for the root.
  g_type_class_unref(g_type_class_ref(rgb_util_get_type()));
  tree.root = static_cast<AtkObject*>(g_object_new(rgb_application_accessible_get_type(), nullptr));
  atk_object_initialize(tree.root, nullptr);
  atk_object_set_role(tree.root, ATK_ROLE_APPLICATION);
  atk_object_set_name(tree.root, host.program_name.c_str());
  for (const AccessibleWindow* window : host.windows()) windows_seen.WindowAdded(*window);
  host.listen(&windows_seen);
  // The bridge takes the program's arguments only to name it; the root's name already does.
  int argc = 0;
  char** argv = nullptr;
  atk_bridge_adaptor_init(&argc, &argv);
}

void NoticeChanges() {
  if (tree.root == nullptr) return;
  for (AtkObject* frame : tree.frames) NoticeFrameChanges(frame);
}

}  // namespace platform::fltk::accessibility
