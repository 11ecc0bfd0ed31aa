// The form's window as a screen reader sees it: a frame named by the caption, holding one
// accessible object per control in Tab order, with the relations between fields and labels.
#pragma once

#include <atk/atk.h>

#include "platform/fltk/accessibility/accessible_host.h"

namespace platform::fltk {

// The caller owns the returned reference.
AtkObject* NewFormWindowAccessible(const accessibility::AccessibleWindow& window, AtkObject* root,
                                   int index);

// The window this frame stands for, or nullptr once it is gone.
const accessibility::AccessibleWindow* WindowOf(AtkObject* frame) noexcept;

void SetFrameIndex(AtkObject* frame, int index);

// Reports what changed in the window since the last call: focus moved, fields changed.
void NoticeFrameChanges(AtkObject* frame);

// Tells screen readers that have just begun to listen which window is active and which control
// has the focus, as if the window had just been activated.
void AnnounceFrame(AtkObject* frame);

// Called before the window's widgets are destroyed: the frame and its children turn defunct.
void RetireFormWindowAccessible(AtkObject* frame);

}  // namespace platform::fltk
