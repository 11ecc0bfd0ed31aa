#include "bench/indexed_image.h"

#include "bench/color_table.h"
#include "platform/raster/device_context.h"
#include "platform/system/exception.h"

namespace bench {

void InitIndexedImage(platform::TImage& image) {
  platform::TBitmap* bitmap = image.Picture()->Bitmap();
  bitmap->Clear();
  bitmap->SetPixelFormat(platform::TPixelFormat::pf8bit);
  bitmap->SetWidth(image.Width());
  bitmap->SetHeight(image.Height());

  platform::ColorTable table;
  BuildColorTable(table);
  const platform::UINT written =
      platform::SetDIBColorTable(bitmap->Canvas()->Handle(), 0, table.size(), table.data());
  if (written == 0) platform::RaiseLastOSError();

  // Drawing the bitmap onto itself changes no pixel; it is how the picture learns that its
  // bitmap changed, so the control paints the new table.
  bitmap->Canvas()->Draw(0, 0, *bitmap);
}

}  // namespace bench
