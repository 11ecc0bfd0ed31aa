#include "bench/fill_benchmarks.h"

#include <cstddef>
#include <cstdint>

#include "bench/elapsed_time.h"

namespace bench {
namespace {

// The frame both fills share: a reading, three passes each followed by a synchronous repaint,
// a reading after the third repaint, then the readout.
template <typename FillPass>
void TimedPasses(platform::TImage& image, platform::TEdit& time_field, platform::TEdit& ms_field,
                 const Clock& clock, FillPass fill_pass) {
  const platform::TDateTime first = clock();
  for (std::size_t pass = 0; pass < kCanvasPassColors.size(); ++pass) {
    fill_pass(pass);
    image.Repaint();
  }
  const platform::TDateTime second = clock();
  ShowElapsedTime(first, second, time_field, ms_field);
}

}  // namespace

void PointFillingOfCanvas(platform::TImage& image, platform::TEdit& time_field,
                          platform::TEdit& ms_field, const Clock& clock) {
  TimedPasses(image, time_field, ms_field, clock, [&image](std::size_t pass) {
    const platform::TColor color = kCanvasPassColors[pass];
    const int height = image.Height();
    for (int y = 0; y < height; ++y) {
      const int width = image.Width();
      // The canvas is asked for at every pixel on purpose: that lookup is part of what this
      // benchmark measures.
      for (int x = 0; x < width; ++x) image.Canvas()->SetPixels(x, y, color);
    }
  });
}

void FillingOfScanLines(platform::TImage& image, platform::TEdit& time_field,
                        platform::TEdit& ms_field, const Clock& clock) {
  TimedPasses(image, time_field, ms_field, clock, [&image](std::size_t pass) {
    const std::uint8_t index = kScanLinePassIndices[pass];
    const int height = image.Height();
    for (int y = 0; y < height; ++y) {
      std::uint8_t* row = image.Picture()->Bitmap()->ScanLine(y);
      const int width = image.Width();
      for (int x = 0; x < width; ++x) row[x] = index;
    }
  });
}

}  // namespace bench
