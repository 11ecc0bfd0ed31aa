// A static text as a screen reader sees it: a label named by what it reads.
#pragma once

#include <atk/atk.h>

#include "platform/fltk/accessibility/accessible_host.h"

namespace platform::fltk {

// The caller owns the returned reference.
AtkObject* NewStaticLabelAccessible(const accessibility::AccessibleControl& label,
                                    AtkObject* parent, int index);

}  // namespace platform::fltk
