/*
 * Picks the maker for a control by its class tag, and ControlAs gives that maker the control as
 * its own class.
 */
#include "platform/fltk/controls/control_factory.h"

#include "platform/fltk/controls/edit_field.h"
#include "platform/fltk/controls/image_view.h"
#include "platform/fltk/controls/push_button.h"
#include "platform/fltk/controls/static_label.h"

namespace platform::fltk {

std::unique_ptr<WidgetPeer> MakeControlPeer(TControl& control, Session& session) {
  switch (control.Class()) {
    case ControlClass::TImage:
      return MakeImagePeer(ControlAs<TImage>(control), session);
    case ControlClass::TButton:
      return MakePushButtonPeer(ControlAs<TButton>(control), session);
    case ControlClass::TEdit:
      return MakeEditPeer(ControlAs<TEdit>(control), session);
    case ControlClass::TStaticText:
      return MakeStaticLabelPeer(ControlAs<TStaticText>(control), session);
  }
  // Reached only when the class matches no case above; the caller then gets an empty pointer and
  // no widget has been made.
  return nullptr;
}

}  // namespace platform::fltk
