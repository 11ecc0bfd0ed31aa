#include "platform/fltk/accessibility_module/controls/static_label_accessible.h"

#include "platform/fltk/accessibility_module/widget_accessible.h"

namespace platform::fltk {

// A label needs nothing beyond the common object: its name is its text, and its relation to the
// field it names is set by the frame, which knows both.
AtkObject* NewStaticLabelAccessible(const accessibility::AccessibleControl& label,
                                    AtkObject* parent, int index) {
  return accessibility::NewWidgetAccessible(rgb_widget_accessible_get_type(), label, parent, index,
                                            ATK_ROLE_LABEL);
}

}  // namespace platform::fltk
