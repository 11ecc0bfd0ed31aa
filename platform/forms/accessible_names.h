// What a screen reader calls a form's controls. A field has no caption of its own: like the
// desktop's accessibility layer, which names an edit control after the static text beside it, a
// field is labelled by the static text just above it or just right of it, and named after the
// push button that heads its group and that label ("Canvas.Pixels time").
#pragma once

#include <string>

#include "platform/api.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"

namespace platform {

// The static text that labels `control`: the nearest one that ends above it or starts right of
// it, no further away than the control is high and overlapping it across that gap; nullptr when
// none does.
RGB_PLATFORM_API const TStaticText* LabelOf(const TForm& form, const TControl& control) noexcept;

// The push button that heads `control`'s group: the nearest one above it in the same column;
// nullptr when none is.
RGB_PLATFORM_API const TButton* GroupHeadOf(const TForm& form, const TControl& control) noexcept;

// The group head's caption and the label's text, joined by a space; either alone when the other
// is missing; empty when both are.
RGB_PLATFORM_API std::string AccessibleFieldName(const TForm& form, const TControl& control);

// A static text's caption as it reads: in the character set of its font, without the spaces
// around it.
RGB_PLATFORM_API std::string StaticTextName(const TStaticText& label);

}  // namespace platform
