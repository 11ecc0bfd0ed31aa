// The image as a screen reader sees it: a picture with a description, its size and place.
#pragma once

#include <atk/atk.h>

#include "platform/fltk/accessibility/accessible_host.h"

namespace platform::fltk {

// The caller owns the returned reference.
AtkObject* NewImageViewAccessible(const accessibility::AccessibleControl& image, AtkObject* parent,
                                  int index);

}  // namespace platform::fltk
