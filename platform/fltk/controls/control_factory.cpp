/*
 * Chooses the maker function by the control's class, casts the control to that class for it and
 * hands back the peer it makes.
 */
#include "platform/fltk/controls/control_factory.h"

#include "platform/fltk/controls/edit_field.h"
#include "platform/fltk/controls/image_view.h"
#include "platform/fltk/controls/push_button.h"
#include "platform/fltk/controls/static_label.h"

namespace platform::fltk {

std::unique_ptr<ControlPeer> MakeControlPeer(TControl& control, Display* display,
                                             ImagePainter& painter) {
  // There is no default case: a class value outside these four drops out of the switch and yields
  // nullptr.
  switch (control.Class()) {
    case ControlClass::TImage:
      return MakeImagePeer(ControlAs<TImage>(control), display, painter);
    case ControlClass::TButton:
      return MakePushButtonPeer(ControlAs<TButton>(control), display);
    case ControlClass::TEdit:
      return MakeEditPeer(ControlAs<TEdit>(control), display);
    case ControlClass::TStaticText:
      return MakeStaticLabelPeer(ControlAs<TStaticText>(control), display);
  }
  return nullptr;
}

}  // namespace platform::fltk
