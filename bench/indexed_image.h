// Preparation of the benchmark image: an 8-bit indexed bitmap of exactly the image control's
// size, white, carrying the colour table of color_table.h.
#pragma once

#include "platform/forms/controls.h"

namespace bench {

// Gives `image` a fresh 8-bit bitmap of the control's size with every pixel at index 255 and
// writes the benchmark colour table into it. Throws EWin32Error when the table write fails;
// the bitmap then keeps its default table.
void InitIndexedImage(platform::TImage& image);

}  // namespace bench
