// An edit field as a screen reader sees it: editable single-line text with its caret, named after
// its group and label. Offsets are in characters, as AT-SPI counts them; the field holds UTF-8.
#pragma once

#include <atk/atk.h>

#include <string>

#include "platform/fltk/accessibility/accessible_host.h"

namespace platform::fltk {

// The caller owns the returned reference.
AtkObject* NewEditFieldAccessible(const accessibility::AccessibleControl& field, AtkObject* parent,
                                  int index);

// Tells screen readers what changed since the last call: the whole text replaced (as a run
// writes its result), the stretch an edit changed, the caret or the selection moved. Returns
// whether the program wrote the field since (its text may be the same). Call once per loop turn.
bool NoticeEditFieldChanges(AtkObject* field);

}  // namespace platform::fltk
