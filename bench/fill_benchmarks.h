// The two timed fills, the program's purpose. Each colours the whole image three times in a row
// (red, green, blue), repaints it synchronously after every pass, and shows how long the three
// passes took, repaints included, in its own two fields (elapsed_time.h). They differ only in
// how a pixel gets its colour.
//
// Terms: W and H are the image control's width and height, not the bitmap's; W is read again
// for every row and H once per pass. Rows go from y = 0 (top) down, columns from x = 0.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "bench/color_table.h"
#include "platform/forms/controls.h"
#include "platform/graphics/tcolor.h"
#include "platform/system/clock.h"

namespace bench {

inline constexpr std::array<platform::TColor, 3> kCanvasPassColors = {
    platform::clRed, platform::clGreen, platform::clBlue};
inline constexpr std::array<std::uint8_t, 3> kScanLinePassIndices = {kRedIndex, kGreenIndex,
                                                                     kBlueIndex};

// Where the two readings come from; read once before the first pass and once after the third
// repaint.
using Clock = std::function<platform::TDateTime()>;

// Sets every pixel through the image's canvas, fetched afresh for each pixel: one canvas lookup,
// one SetPixel (the nearest table colour is stored) and one change report per pixel. Throws
// EInvalidOperation when the image holds no bitmap.
void PointFillingOfCanvas(platform::TImage& image, platform::TEdit& time_field,
                          platform::TEdit& ms_field, const Clock& clock = platform::Time);

// Fetches each row's address once from the picture's bitmap and stores the pass's colour index
// into its bytes 0 to W - 1, one byte at a time; the padding past W is left alone. The bitmap
// must be at least W × H (EInvalidGraphicOperation for a missing row).
void FillingOfScanLines(platform::TImage& image, platform::TEdit& time_field,
                        platform::TEdit& ms_field, const Clock& clock = platform::Time);

}  // namespace bench
