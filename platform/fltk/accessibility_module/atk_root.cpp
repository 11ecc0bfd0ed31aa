#include "platform/fltk/accessibility_module/atk_root.h"

#include <FL/Enumerations.H>
#include <atk-bridge.h>
#include <atk/atk.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/fltk/accessibility_module/form_window_accessible.h"
#include "platform/fltk/accessibility_module/module.h"
#include "platform/fltk/accessibility_module/widget_accessible.h"

namespace platform::fltk::accessibility {
class AccessibleTree;
}
struct RgbApplicationAccessible {
  AtkObject parent;
  platform::fltk::accessibility::AccessibleTree* tree;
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

AccessibleTree& TreeOf(AtkObject* root) {
  return *reinterpret_cast<RgbApplicationAccessible*>(root)->tree;
}

gint ApplicationChildCount(AtkObject* root) {
  return static_cast<gint>(TreeOf(root).Frames().size());
}

// A new reference, as ATK's callers expect; nullptr for an index out of range.
AtkObject* ApplicationRefChild(AtkObject* root, gint index) {
  const std::span<AtkObject* const> frames = TreeOf(root).Frames();
  if (index < 0 || static_cast<std::size_t>(index) >= frames.size()) return nullptr;
  return static_cast<AtkObject*>(g_object_ref(frames[static_cast<std::size_t>(index)]));
}

// ATK's hooks carry no data of ours: they reach the tree through the running module.
AtkObject* GetRoot() { return RunningModule().Tree().Root(); }
const gchar* GetToolkitName() { return "FLTK"; }
const gchar* GetToolkitVersion() { return RunningModule().Tree().ToolkitVersion().c_str(); }
guint AddGlobalEventListener(GSignalEmissionHook listener, const gchar* event_type) {
  return RunningModule().Tree().AddGlobalEventListener(listener, event_type);
}
void RemoveGlobalEventListener(guint id) { RunningModule().Tree().RemoveGlobalEventListener(id); }
guint AddKeyEventListener(AtkKeySnoopFunc listener, gpointer data) {
  return RunningModule().Keys().Add(listener, data);
}
void RemoveKeyEventListener(guint id) { RunningModule().Keys().Remove(id); }

}  // namespace
}  // namespace platform::fltk::accessibility

G_DEFINE_TYPE(RgbApplicationAccessible, rgb_application_accessible, ATK_TYPE_OBJECT)

static void rgb_application_accessible_init(RgbApplicationAccessible* self) {
  self->tree = nullptr;
}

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
  util->add_key_event_listener = platform::fltk::accessibility::AddKeyEventListener;
  util->remove_key_event_listener = platform::fltk::accessibility::RemoveKeyEventListener;
}

namespace platform::fltk::accessibility {

AccessibleTree::~AccessibleTree() { Detach(); }

bool AccessibleTree::StartBridge(Host& host) {
  if (root_ != nullptr) return true;
  toolkit_version_ = std::to_string(FL_MAJOR_VERSION) + "." + std::to_string(FL_MINOR_VERSION) +
                     "." + std::to_string(FL_PATCH_VERSION);
  // The class is set up (and with it ATK's hooks) before the bridge asks for the root.
  g_type_class_unref(g_type_class_ref(rgb_util_get_type()));
  root_ = static_cast<AtkObject*>(g_object_new(rgb_application_accessible_get_type(), nullptr));
  reinterpret_cast<RgbApplicationAccessible*>(root_)->tree = this;
  atk_object_initialize(root_, nullptr);
  atk_object_set_role(root_, ATK_ROLE_APPLICATION);
  atk_object_set_name(root_, host.ProgramName().c_str());
  for (const AccessibleWindow* window : host.Windows()) WindowAdded(*window);
  host_ = &host;
  host.Listen(this);
  // The bridge takes the program's arguments only to name it; the root's name already does.
  int argc = 0;
  char** argv = nullptr;
  if (atk_bridge_adaptor_init(&argc, &argv) == 0) return true;
  Detach();
  return false;
}

void AccessibleTree::Detach() {
  if (host_ == nullptr) return;
  std::exchange(host_, nullptr)->Listen(nullptr);
}

void AccessibleTree::NoticeChanges() {
  if (root_ == nullptr) return;
  for (AtkObject* frame : frames_) NoticeFrameChanges(frame);
  if (!std::exchange(announce_, false)) return;
  for (AtkObject* frame : frames_) AnnounceFrame(frame);
}

// The bridge names events as "toolkit:type:signal" ("Gtk:AtkObject:state-change") or, for
// windows, "window:signal". Each becomes an emission hook on that signal, or the bridge would
// never hear of an event. Called from C: running out of memory here ends the program, as it
// does anywhere in GLib.
guint AccessibleTree::AddGlobalEventListener(GSignalEmissionHook listener,
                                             const gchar* event_type) noexcept {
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
  // The bridge hooks up the window events when a screen reader asks for them: at its start
  // under a running one, or when one starts later. Either way it has missed the activation.
  if (g_strcmp0(event_type, "window:activate") == 0) announce_ = true;
  const guint id = next_listener_++;
  listeners_[id] = {signal, hook};
  return id;
}

void AccessibleTree::RemoveGlobalEventListener(guint id) {
  const auto found = listeners_.find(id);
  if (found == listeners_.end()) return;
  g_signal_remove_emission_hook(found->second.first, found->second.second);
  listeners_.erase(found);
}

void AccessibleTree::RenumberFrames() {
  for (std::size_t i = 0; i < frames_.size(); ++i) {
    SetFrameIndex(frames_[i], static_cast<int>(i));
  }
}

void AccessibleTree::WindowAdded(const AccessibleWindow& window) {
  const int index = static_cast<int>(frames_.size());
  AtkObject* frame = NewFormWindowAccessible(window, root_, index);
  frames_.push_back(frame);
  // Screen readers that keep a copy of the tree learn of the window this way.
  g_signal_emit_by_name(root_, "children-changed::add", index, frame);
}

void AccessibleTree::WindowRemoved(const AccessibleWindow& window) {
  const auto found = std::find_if(frames_.begin(), frames_.end(), [&window](AtkObject* frame) {
    return WindowOf(frame) == &window;
  });
  if (found == frames_.end()) return;
  AtkObject* frame = *found;
  const int index = static_cast<int>(found - frames_.begin());
  RetireFormWindowAccessible(frame);
  frames_.erase(found);
  RenumberFrames();
  g_signal_emit_by_name(root_, "children-changed::remove", index, frame);
  g_object_unref(frame);
}

}  // namespace platform::fltk::accessibility
