// The accessible object of a control: an AtkObject over the control's widget, with its place on
// the screen (AtkComponent) and its states. Each kind of control derives its own type from it
// beside its peer (platform/fltk/controls/*_accessible.cpp), adding the interfaces it offers.
#pragma once

#include <X11/Xlib.h>
#include <atk/atk.h>

#include "platform/fltk/accessibility/accessible_host.h"

struct RgbWidgetAccessible {
  AtkObject parent;
  // nullptr once the window is gone: the object is defunct and answers nothing.
  const platform::fltk::accessibility::AccessibleControl* control;
  int index_in_parent;
};
struct RgbWidgetAccessibleClass {
  AtkObjectClass parent_class;
};
GType rgb_widget_accessible_get_type();

namespace platform::fltk::accessibility {

// Where the window's client area is on the screen; false when it is not shown.
bool WindowOrigin(Fl_Window& window, int* x, int* y);

// Makes an object of `type` (rgb_widget_accessible or derived) for `control`, child number
// `index` of `parent`, with its role and name. The caller owns the returned reference.
AtkObject* NewWidgetAccessible(GType type, const AccessibleControl& control, AtkObject* parent,
                               int index, AtkRole role);

// The control behind `object`, or nullptr when the object is defunct.
const AccessibleControl* ControlOf(AtkObject* object) noexcept;

// Called before the control's widget is destroyed: the object answers nothing from then on.
void MarkDefunct(AtkObject* object);

}  // namespace platform::fltk::accessibility
