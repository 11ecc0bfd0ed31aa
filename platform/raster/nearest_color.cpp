/*
 * Scans the table for the nearest colour, keeping the best entry so far.
 */
#include "platform/raster/nearest_color.h"

namespace platform {

std::uint8_t NearestTableIndex(const ColorTable& table, COLORREF color) noexcept {
  const int red = GetRValue(color);
  const int green = GetGValue(color);
  const int blue = GetBValue(color);
  int best_index = 0;
  // One more than the largest possible distance, 195,075, so entry 0 is always taken first.
  int best_distance = 3 * 255 * 255 + 1;
  for (int i = 0; i < static_cast<int>(table.size()); ++i) {
    const int dr = table[i].rgbRed - red;
    const int dg = table[i].rgbGreen - green;
    const int db = table[i].rgbBlue - blue;
    const int distance = dr * dr + dg * dg + db * db;
    // Strictly less: the first of equally near entries is kept.
    if (distance < best_distance) {
      best_distance = distance;
      best_index = i;
      // Nothing later can be nearer, and an equal entry would lose the tie.
      if (distance == 0) break;
    }
  }
  return static_cast<std::uint8_t>(best_index);
}

}  // namespace platform
