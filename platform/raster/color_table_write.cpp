/*
 * Passes a checked range of entries on to the surface, whose table write also discards its
 * remembered nearest colours.
 */
#include "platform/raster/color_table_write.h"

#include <cassert>

namespace platform::detail {

UINT WriteColorTable(Dib8& surface, UINT start, std::span<const RGBQUAD> colors) {
  assert(start < surface.Table().size() && colors.size() <= surface.Table().size() - start);
  return static_cast<UINT>(surface.SetTableEntries(static_cast<int>(start), colors));
}

}  // namespace platform::detail
