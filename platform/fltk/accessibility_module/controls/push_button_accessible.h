// A push button as a screen reader sees it: named by its caption, with one action, "click".
#pragma once

#include <atk/atk.h>

#include "platform/fltk/accessibility/accessible_host.h"

namespace platform::fltk {

// The caller owns the returned reference.
AtkObject* NewPushButtonAccessible(const accessibility::AccessibleControl& button,
                                   AtkObject* parent, int index);

}  // namespace platform::fltk
