// Checks on the benchmark image shared by the tests of the program's logic and its window.
#pragma once

#include <algorithm>
#include <cstdint>

#include "bench/color_table.h"
#include "platform/graphics/bitmap.h"

namespace test_support {

inline platform::ColorTable BenchmarkTable() {
  platform::ColorTable table;
  bench::BuildColorTable(table);
  return table;
}

// Whether every pixel (not the row padding) of `bitmap` holds `index`.
inline bool AllPixelsAre(platform::TBitmap& bitmap, std::uint8_t index) {
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* row = bitmap.ScanLine(y);
    if (!std::all_of(row, row + bitmap.Width(), [index](std::uint8_t b) { return b == index; })) {
      return false;
    }
  }
  return true;
}

// Counts every change report of a picture. It takes the place of the picture's observer (for
// an image, the image itself, which is then no longer told) and catches up at once, so the
// picture tells it of each report rather than of the first after a paint.
class ChangeReportCounter final : public platform::PictureObserver {
 public:
  explicit ChangeReportCounter(platform::TPicture& picture) { picture.SetObserver(this); }
  void PictureChanged(platform::TPicture& picture) noexcept override {
    ++reports;
    picture.ChangesSeen();
  }
  std::uint64_t reports = 0;
};

}  // namespace test_support
