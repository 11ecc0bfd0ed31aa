/*
 * Adds ATK's action interface to the common widget object, so that a screen reader can press the
 * button. The type macro has ActionInit install the calls, and NewPushButtonAccessible makes
 * objects of that type. A press goes from DoAction to the control, which carries it out later.
 */
#include "platform/fltk/accessibility_module/controls/push_button_accessible.h"

#include <FL/Fl_Widget.H>

#include "platform/fltk/accessibility_module/widget_accessible.h"

struct RgbPushButtonAccessible {
  RgbWidgetAccessible parent;
};
struct RgbPushButtonAccessibleClass {
  RgbWidgetAccessibleClass parent_class;
};

namespace platform::fltk {
namespace {

gint ActionCount(AtkAction*) { return 1; }

// Index 0 is the one action. The count, name, description and DoAction each hold that rule for
// themselves, so a second action has to be added to all four.
const gchar* ActionName(AtkAction*, gint index) { return index == 0 ? "click" : nullptr; }

const gchar* ActionDescription(AtkAction*, gint index) {
  return index == 0 ? "Clicks the button" : nullptr;
}

// The handler runs later from the toolkit's loop, as a click's does, so this call answers at
// once even when the handler opens a message box or runs for seconds.
gboolean DoAction(AtkAction* action, gint index) {
  const accessibility::AccessibleControl* button = accessibility::ControlOf(ATK_OBJECT(action));
  // active_r() also asks the groups around the button, so one in a deactivated group refuses the
  // press as well.
  if (index != 0 || button == nullptr || !button->Widget().active_r()) return FALSE;
  button->PressLater();
  // TRUE means that the press was accepted, not that the handler has run.
  return TRUE;
}

void ActionInit(AtkActionIface* iface) {
  iface->get_n_actions = ActionCount;
  iface->get_name = ActionName;
  iface->get_description = ActionDescription;
  iface->do_action = DoAction;
}

}  // namespace
}  // namespace platform::fltk

G_DEFINE_TYPE_WITH_CODE(RgbPushButtonAccessible, rgb_push_button_accessible,
                        rgb_widget_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, platform::fltk::ActionInit))

static void rgb_push_button_accessible_init(RgbPushButtonAccessible*) {}
static void rgb_push_button_accessible_class_init(RgbPushButtonAccessibleClass*) {}

namespace platform::fltk {

AtkObject* NewPushButtonAccessible(const accessibility::AccessibleControl& button,
                                   AtkObject* parent, int index) {
  return accessibility::NewWidgetAccessible(rgb_push_button_accessible_get_type(), button, parent,
                                            index, ATK_ROLE_PUSH_BUTTON);
}

}  // namespace platform::fltk
