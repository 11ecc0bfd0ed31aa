/*
 * Answers a screen reader's questions about one control by reading the live toolkit widget at each
 * request, so state, position and focus are not cached here. NewWidgetAccessible ties an ATK
 * object to its control, and the ATK callbacks find the widget again through ControlOf.
 * MarkDefunct cuts that tie; an object still referenced afterwards reports itself defunct and no
 * longer reaches for the widget.
 */
#include "platform/fltk/accessibility_module/widget_accessible.h"

#include <FL/Fl.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <string>

#include "platform/fltk/accessibility_module/module.h"

namespace platform::fltk::accessibility {
namespace {

Fl_Widget* WidgetOf(AtkObject* object) {
  const AccessibleControl* control = ControlOf(object);
  return control != nullptr ? &control->Widget() : nullptr;
}

bool TakesFocus(AccessibleKind kind) {
  return kind == AccessibleKind::kPushButton || kind == AccessibleKind::kEditField;
}

// Adds to the set made by ATK's base class; the caller owns the returned reference. A defunct
// object gets no widget state at all.
AtkStateSet* RefStateSet(AtkObject* object) {
  AtkStateSet* states = ATK_OBJECT_CLASS(g_type_class_peek(ATK_TYPE_OBJECT))->ref_state_set(object);
  const AccessibleControl* control = ControlOf(object);
  if (control == nullptr) {
    atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
    return states;
  }
  Fl_Widget& widget = control->Widget();
  if (widget.active_r()) {
    atk_state_set_add_state(states, ATK_STATE_ENABLED);
    atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
  }
  if (widget.visible()) atk_state_set_add_state(states, ATK_STATE_VISIBLE);
  Fl_Window* window = widget.window();
  // Showing needs every enclosing group visible too: a control inside a hidden group is still
  // VISIBLE, but not SHOWING.
  if (widget.visible_r() && window != nullptr && window->shown()) {
    atk_state_set_add_state(states, ATK_STATE_SHOWING);
  }
  if (TakesFocus(control->Kind()) && widget.active_r()) {
    atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
    if (Fl::focus() == &widget) atk_state_set_add_state(states, ATK_STATE_FOCUSED);
  }
  return states;
}

gint IndexInParent(AtkObject* object) {
  return reinterpret_cast<RgbWidgetAccessible*>(object)->index_in_parent;
}

// All four values stay -1 when the control is gone, has no window, or its screen origin cannot be
// found. With the window at (100, 50) and the widget at (20, 30), screen coordinates give (120,
// 80), window coordinates (20, 30).
void GetExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                AtkCoordType coordinates) {
  *x = *y = *width = *height = -1;
  Fl_Widget* widget = WidgetOf(ATK_OBJECT(component));
  if (widget == nullptr || widget->window() == nullptr) return;
  int origin_x = 0;
  int origin_y = 0;
  if (coordinates == ATK_XY_SCREEN && !WindowOrigin(*widget->window(), &origin_x, &origin_y)) {
    return;
  }
  // Window and parent coordinates are the same here: every control's parent is the frame.
  *x = origin_x + widget->x();
  *y = origin_y + widget->y();
  *width = widget->w();
  *height = widget->h();
}

gboolean GrabFocus(AtkComponent* component) {
  Fl_Widget* widget = WidgetOf(ATK_OBJECT(component));
  return widget != nullptr && widget->take_focus() != 0;
}

void ComponentInit(AtkComponentIface* iface) {
  iface->get_extents = GetExtents;
  iface->grab_focus = GrabFocus;
}

}  // namespace
}  // namespace platform::fltk::accessibility

G_DEFINE_TYPE_WITH_CODE(RgbWidgetAccessible, rgb_widget_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT,
                                              platform::fltk::accessibility::ComponentInit))

static void rgb_widget_accessible_init(RgbWidgetAccessible* self) {
  // Until NewWidgetAccessible fills these in, the object counts as defunct and has no place in a
  // parent.
  self->control = nullptr;
  self->index_in_parent = -1;
}

static void rgb_widget_accessible_class_init(RgbWidgetAccessibleClass* type) {
  AtkObjectClass* object = ATK_OBJECT_CLASS(type);
  object->ref_state_set = platform::fltk::accessibility::RefStateSet;
  object->get_index_in_parent = platform::fltk::accessibility::IndexInParent;
}

namespace platform::fltk::accessibility {

// Needs a shown window, since only then is there an X window to ask about. The call waits for the
// server's reply.
bool WindowOrigin(Fl_Window& window, int* x, int* y) {
  Display* display = RunningModule().XDisplay();
  if (display == nullptr || !window.shown()) return false;
  // Asked of the server rather than taken from the toolkit, which knows only where it asked the
  // window to be; a window manager's frame moves it.
  ::Window child = 0;
  return XTranslateCoordinates(display, fl_xid(&window), DefaultRootWindow(display), 0, 0, x, y,
                               &child) != 0;
}

// `type` must be RgbWidgetAccessible or derived from it, as the cast below is unchecked. The
// control is borrowed, so MarkDefunct must run before it goes away.
AtkObject* NewWidgetAccessible(GType type, const AccessibleControl& control, AtkObject* parent,
                               int index, AtkRole role) {
  auto* object = static_cast<AtkObject*>(g_object_new(type, nullptr));
  auto* self = reinterpret_cast<RgbWidgetAccessible*>(object);
  self->control = &control;
  self->index_in_parent = index;
  atk_object_initialize(object, nullptr);
  atk_object_set_role(object, role);
  atk_object_set_name(object, control.AccessibleName().c_str());
  const std::string description = control.AccessibleDescription();
  // Set even when empty: ATK reports no change of a description that was never set, and a
  // button's changes when a run ends.
  atk_object_set_description(object, description.c_str());
  atk_object_set_parent(object, parent);
  return object;
}

// The type check also turns away a null object and ATK objects of other types.
const AccessibleControl* ControlOf(AtkObject* object) noexcept {
  if (!G_TYPE_CHECK_INSTANCE_TYPE(object, rgb_widget_accessible_get_type())) return nullptr;
  return reinterpret_cast<RgbWidgetAccessible*>(object)->control;
}

// The pointer is cleared before the signal, so a listener that asks for the states in response
// already finds the object defunct.
void MarkDefunct(AtkObject* object) {
  reinterpret_cast<RgbWidgetAccessible*>(object)->control = nullptr;
  atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
}

}  // namespace platform::fltk::accessibility
