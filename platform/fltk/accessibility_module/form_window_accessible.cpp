/*
 * Presents a window to screen readers as an ATK frame or alert whose children stand for its
 * controls. NewFormWindowAccessible builds the children in control order, links labels to fields
 * and records the starting focus. NoticeFrameChanges then compares the toolkit's present state
 * with what was recorded and signals the differences, so it has to be called repeatedly.
 * RetireFormWindowAccessible cuts the tie to the window, after which the object may live on and
 * answers as defunct.
 */
#include "platform/fltk/accessibility_module/form_window_accessible.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/fltk/accessibility_module/controls/edit_field_accessible.h"
#include "platform/fltk/accessibility_module/controls/image_view_accessible.h"
#include "platform/fltk/accessibility_module/controls/push_button_accessible.h"
#include "platform/fltk/accessibility_module/controls/static_label_accessible.h"
#include "platform/fltk/accessibility_module/widget_accessible.h"

// GObject allocates this as raw memory and runs no C++ constructors, so the fields are set in
// rgb_frame_accessible_init. `parent` must stay first for the casts between the types to hold.
struct RgbFrameAccessible {
  AtkObject parent;
  // Borrowed, and nullptr once the frame is retired; code that reaches the window checks for that
  // first.
  const platform::fltk::accessibility::AccessibleWindow* window;
  // Holds one reference to each child, in the order of the window's controls, until FinalizeFrame.
  std::vector<AtkObject*>* children;
  int index_in_parent;
  // The child that had the toolkit's focus at the last check, or nullptr.
  AtkObject* focused;
  // Whether the window had the keyboard at the last check, so that a change is signalled once.
  bool was_active;
};
struct RgbFrameAccessibleClass {
  AtkObjectClass parent_class;
};

namespace platform::fltk {
namespace {

using accessibility::AccessibleControl;
using accessibility::AccessibleKind;

// A plain cast with no type check. It also serves AtkComponent pointers, since a GObject interface
// pointer is the address of the object itself.
RgbFrameAccessible* Self(gpointer frame) { return reinterpret_cast<RgbFrameAccessible*>(frame); }

// A retired frame counts no children although the vector still holds them, which makes RefChild
// answer nullptr too.
gint ChildCount(AtkObject* frame) {
  return Self(frame)->window != nullptr ? static_cast<gint>(Self(frame)->children->size()) : 0;
}

// A new reference, as ATK's callers expect; nullptr for an index out of range.
AtkObject* RefChild(AtkObject* frame, gint index) {
  if (index < 0 || index >= ChildCount(frame)) return nullptr;
  return static_cast<AtkObject*>(g_object_ref((*Self(frame)->children)[index]));
}

gint IndexInParent(AtkObject* frame) { return Self(frame)->index_in_parent; }

bool WindowIsActive(const Fl_Window& window) {
  // The toolkit's focus lies in one of its windows only while the desktop gives it the keyboard.
  return Fl::focus() != nullptr && Fl::focus()->window() == &window;
}

AtkStateSet* RefStateSet(AtkObject* frame) {
  // Starts from AtkObject's own answer, a new set that the caller will own. Peeking is enough, as
  // a live frame keeps its parent class loaded.
  AtkStateSet* states = ATK_OBJECT_CLASS(g_type_class_peek(ATK_TYPE_OBJECT))->ref_state_set(frame);
  const accessibility::AccessibleWindow* window = Self(frame)->window;
  // Has to come before any use of the window, which may be gone by now.
  if (window == nullptr) {
    atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
    return states;
  }
  Fl_Window& toolkit_window = window->Window();
  atk_state_set_add_state(states, ATK_STATE_ENABLED);
  atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
  if (toolkit_window.visible()) atk_state_set_add_state(states, ATK_STATE_VISIBLE);
  if (toolkit_window.shown() && toolkit_window.visible()) {
    atk_state_set_add_state(states, ATK_STATE_SHOWING);
  }
  if (WindowIsActive(toolkit_window)) atk_state_set_add_state(states, ATK_STATE_ACTIVE);
  return states;
}

void GetExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                AtkCoordType coordinates) {
  *x = *y = *width = *height = -1;
  const accessibility::AccessibleWindow* window = Self(component)->window;
  if (window == nullptr) return;
  Fl_Window& toolkit_window = window->Window();
  int origin_x = 0;
  int origin_y = 0;
  // Only screen coordinates need the window's origin; for the other types the frame starts at 0,
  // 0. If the origin can't be found, all four values stay -1 rather than mixing a known size with
  // an unknown place.
  if (coordinates == ATK_XY_SCREEN &&
      !accessibility::WindowOrigin(toolkit_window, &origin_x, &origin_y)) {
    return;
  }
  *x = origin_x;
  *y = origin_y;
  *width = toolkit_window.w();
  *height = toolkit_window.h();
}

void ComponentInit(AtkComponentIface* iface) { iface->get_extents = GetExtents; }

// A window's signals (activate, deactivate) are all a screen reader needs of AtkWindow: they tell
// it which window is the user's.
void WindowInit(AtkWindowIface*) {}

// Declared ahead because its body needs the parent class pointer that the type macro below
// defines, while class_init needs its name.
void FinalizeFrame(GObject* frame);

}  // namespace
}  // namespace platform::fltk

G_DEFINE_TYPE_WITH_CODE(RgbFrameAccessible, rgb_frame_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, platform::fltk::ComponentInit)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_WINDOW, platform::fltk::WindowInit))

static void rgb_frame_accessible_init(RgbFrameAccessible* self) {
  self->window = nullptr;
  // Held by pointer so that it is properly constructed here and destroyed in FinalizeFrame.
  self->children = new std::vector<AtkObject*>;
  self->index_in_parent = -1;
  self->focused = nullptr;
  self->was_active = false;
}

static void rgb_frame_accessible_class_init(RgbFrameAccessibleClass* type) {
  G_OBJECT_CLASS(type)->finalize = platform::fltk::FinalizeFrame;
  AtkObjectClass* object = ATK_OBJECT_CLASS(type);
  object->get_n_children = platform::fltk::ChildCount;
  object->ref_child = platform::fltk::RefChild;
  object->get_index_in_parent = platform::fltk::IndexInParent;
  object->ref_state_set = platform::fltk::RefStateSet;
}

namespace platform::fltk {
namespace {

// Drops the frame's references; a child that a screen reader still holds outlives the frame. The
// parent's finalize must run as well, last, to release what AtkObject keeps.
void FinalizeFrame(GObject* frame) {
  for (AtkObject* child : *Self(frame)->children) g_object_unref(child);
  delete Self(frame)->children;
  G_OBJECT_CLASS(rgb_frame_accessible_parent_class)->finalize(frame);
}

// The one place that turns a control's kind into its accessible object.
AtkObject* NewControlAccessible(const AccessibleControl& control, AtkObject* frame, int index) {
  // A new kind needs a case here, because the caller stores the result in the children without
  // checking it.
  switch (control.Kind()) {
    case AccessibleKind::kPushButton:
      return NewPushButtonAccessible(control, frame, index);
    case AccessibleKind::kEditField:
      return NewEditFieldAccessible(control, frame, index);
    case AccessibleKind::kLabel:
      return NewStaticLabelAccessible(control, frame, index);
    case AccessibleKind::kImage:
      return NewImageViewAccessible(control, frame, index);
  }
  return nullptr;
}

// A label names its field (label-for). The field is not marked as labelled by it: a screen
// reader then speaks the label alone ("time"), and the two "time" fields and the two "ms" fields
// would sound the same; without it, it speaks the field's name ("Canvas.Pixels time").
void Relate(const std::vector<AtkObject*>& children,
            std::span<const AccessibleControl* const> controls) {
  // Relies on children[i] standing for controls[i], and on all children existing, since a label
  // may come before or after its field. If controls[1] is labelled by controls[0], children[0]
  // gets a label-for relation to children[1].
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const AccessibleControl* label = controls[i]->LabelledBy();
    if (label == nullptr) continue;
    for (std::size_t j = 0; j < controls.size(); ++j) {
      if (controls[j] == label) {
        atk_object_add_relationship(children[j], ATK_RELATION_LABEL_FOR, children[i]);
      }
    }
  }
}

// Finds a child by the address of its control; nullptr also covers a control that isn't in this
// window.
AtkObject* ChildFor(RgbFrameAccessible* self, const AccessibleControl* control) {
  if (control == nullptr) return nullptr;
  for (AtkObject* child : *self->children) {
    if (accessibility::ControlOf(child) == control) return child;
  }
  return nullptr;
}

// After a run, the button that ran it describes its result ("time 00:00:00, ms 3"). A screen
// reader that has the button in focus speaks a new description at once, so the user hears the
// result without leaving the button.
void DescribeResults(RgbFrameAccessible* self, const std::vector<AtkObject*>& written) {
  std::vector<AtkObject*> heads;
  for (AtkObject* field : written) {
    // ControlOf is not checked here: `written` must hold only children that still have a control,
    // as NoticeFrameChanges ensures. Several fields written in one run share a head, which is
    // listed once.
    AtkObject* head = ChildFor(self, accessibility::ControlOf(field)->GroupHead());
    if (head != nullptr && std::find(heads.begin(), heads.end(), head) == heads.end()) {
      heads.push_back(head);
    }
  }
  for (AtkObject* head : heads) {
    std::string description;
    // Goes through all edit fields of the group, not just the written ones, so the description is
    // whole even if a single field changed. Fields reading "00:00:00" and "3", labelled "time" and
    // "ms", give "time 00:00:00, ms 3".
    for (AtkObject* child : *self->children) {
      const AccessibleControl* field = accessibility::ControlOf(child);
      // `head` is never nullptr here, so a field without a group head, for which ChildFor gives
      // nullptr, is left out.
      if (field == nullptr || field->Kind() != AccessibleKind::kEditField ||
          ChildFor(self, field->GroupHead()) != head) {
        continue;
      }
      // The end -1 asks for the text up to its end. The string is a copy that has to be freed with
      // g_free.
      gchar* text = atk_text_get_text(ATK_TEXT(child), 0, -1);
      if (!description.empty()) description += ", ";
      const AccessibleControl* label = field->LabelledBy();
      description += (label != nullptr ? label->AccessibleName() : field->AccessibleName()) + " " +
                     (text != nullptr ? text : "");
      g_free(text);
    }
    atk_object_set_description(head, description.c_str());
  }
}

// Matches only a control whose own widget has the focus; a focus elsewhere, in another window for
// instance, gives nullptr.
AtkObject* FocusedChild(RgbFrameAccessible* self) {
  const Fl_Widget* focus = Fl::focus();
  if (focus == nullptr) return nullptr;
  for (AtkObject* child : *self->children) {
    const AccessibleControl* control = accessibility::ControlOf(child);
    if (control != nullptr && &control->Widget() == focus) return child;
  }
  return nullptr;
}

}  // namespace

AtkObject* NewFormWindowAccessible(const accessibility::AccessibleWindow& window, AtkObject* root,
                                   int index) {
  auto* frame = static_cast<AtkObject*>(g_object_new(rgb_frame_accessible_get_type(), nullptr));
  RgbFrameAccessible* self = Self(frame);
  self->window = &window;
  self->index_in_parent = index;
  atk_object_initialize(frame, nullptr);
  atk_object_set_role(frame, window.Role() == accessibility::AccessibleWindowRole::kAlert
                                 ? ATK_ROLE_ALERT
                                 : ATK_ROLE_FRAME);
  atk_object_set_name(frame, window.Caption().c_str());
  atk_object_set_parent(frame, root);
  const std::span<const AccessibleControl* const> controls = window.Controls();
  // The position in this loop becomes both the child's index in its parent and its place in
  // `children`, so the two must not drift apart.
  for (std::size_t i = 0; i < controls.size(); ++i) {
    self->children->push_back(NewControlAccessible(*controls[i], frame, static_cast<int>(i)));
  }
  Relate(*self->children, controls);
  // Records the present state without signalling it. A window that is already active is therefore
  // no change to NoticeFrameChanges; AnnounceFrame is what reports it.
  self->focused = FocusedChild(self);
  self->was_active = WindowIsActive(window.Window());
  return frame;
}

// Gives nullptr for a retired frame.
const accessibility::AccessibleWindow* WindowOf(AtkObject* frame) noexcept {
  return Self(frame)->window;
}

void SetFrameIndex(AtkObject* frame, int index) { Self(frame)->index_in_parent = index; }

// Reports the window first, then the focus, then the texts, so that a listener knows which window
// is the user's before it hears of a control in it.
void NoticeFrameChanges(AtkObject* frame) {
  RgbFrameAccessible* self = Self(frame);
  if (self->window == nullptr) return;
  const bool active = WindowIsActive(self->window->Window());
  if (active != self->was_active) {
    self->was_active = active;
    atk_object_notify_state_change(frame, ATK_STATE_ACTIVE, active);
    g_signal_emit_by_name(frame, active ? "activate" : "deactivate");
  }
  AtkObject* focused = FocusedChild(self);
  if (focused != self->focused) {
    // The old child loses the focus before the new one gains it, so listeners are never told of
    // two focused children at once.
    if (self->focused != nullptr) {
      atk_object_notify_state_change(self->focused, ATK_STATE_FOCUSED, FALSE);
    }
    self->focused = focused;
    if (focused != nullptr) {
      atk_object_notify_state_change(focused, ATK_STATE_FOCUSED, TRUE);
      G_GNUC_BEGIN_IGNORE_DEPRECATIONS
      // Still how the bridge hears of a focus change and sends "focus:".
      atk_focus_tracker_notify(focused);
      G_GNUC_END_IGNORE_DEPRECATIONS
    }
  }
  // The fields are gathered first and described after the loop, so that a run that writes several
  // fields of a group changes its button's description once. The kind is tested before
  // NoticeEditFieldChanges, which takes only edit fields.
  std::vector<AtkObject*> written;
  for (AtkObject* child : *self->children) {
    const AccessibleControl* control = accessibility::ControlOf(child);
    if (control != nullptr && control->Kind() == AccessibleKind::kEditField &&
        NoticeEditFieldChanges(child)) {
      written.push_back(child);
    }
  }
  if (!written.empty()) DescribeResults(self, written);
}

// Repeats the current state for a listener that has not heard it, whether or not anything changed.
// It signals only for the active window and uses the focus recorded at the last check.
void AnnounceFrame(AtkObject* frame) {
  RgbFrameAccessible* self = Self(frame);
  if (self->window == nullptr || !WindowIsActive(self->window->Window())) return;
  g_signal_emit_by_name(frame, "activate");
  if (self->focused == nullptr) return;
  atk_object_notify_state_change(self->focused, ATK_STATE_FOCUSED, TRUE);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  atk_focus_tracker_notify(self->focused);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

// Must run while the window still exists, since the frame only borrows it. The children are marked
// but not released, and the caller's reference to the frame stays the caller's.
void RetireFormWindowAccessible(AtkObject* frame) {
  RgbFrameAccessible* self = Self(frame);
  for (AtkObject* child : *self->children) accessibility::MarkDefunct(child);
  self->window = nullptr;
  self->focused = nullptr;
  // Sent after the window is cleared, so a listener that asks for the states during the signal
  // already gets the defunct answer.
  atk_object_notify_state_change(frame, ATK_STATE_DEFUNCT, TRUE);
}

}  // namespace platform::fltk
