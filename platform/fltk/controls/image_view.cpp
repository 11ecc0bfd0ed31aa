#include "platform/fltk/controls/image_view.h"

#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <new>
#include <string>

#include "platform/fltk/session.h"
#include "platform/fltk/toolkit_entry.h"

namespace platform::fltk {

ImageView::ImageView(TImage& image, ImagePainter& painter)
    : Fl_Widget(image.Left(), image.Top(), image.Width(), image.Height()),
      image_(image),
      painter_(painter) {}

void ImageView::draw() {
  CallFromToolkit([this] {
    try {
      // The toolkit paints on its own (an expose, an idle redraw): the next change must ask again.
      image_.Painted();
      PaintNow();
    } catch (const std::bad_alloc&) {
      // A window that cannot show its image has nothing to offer.
      throw CannotGoOn("out of memory: the " + std::to_string(w()) + " x " + std::to_string(h()) +
                       " image cannot be drawn");
    }
  });
}

void ImageView::PaintNow() {
  const TBitmap* bitmap = image_.Picture()->Graphic();
  const int covered_width = bitmap ? std::min(w(), bitmap->Width()) : 0;
  const int covered_height = bitmap ? std::min(h(), bitmap->Height()) : 0;
  // What the picture does not cover shows the window behind it.
  if (covered_width < w() || covered_height < h()) {
    fl_color(window()->color());
    fl_rectf(x() + covered_width, y(), w() - covered_width, h());
    fl_rectf(x(), y() + covered_height, covered_width, h() - covered_height);
  }
  if (covered_width > 0 && covered_height > 0) {
    painter_.Paint(bitmap->Surface(), fl_window, fl_gc, x(), y(), covered_width, covered_height);
  }
}

void ImagePeer::Repaint() {
  Fl_Window* window = view_.window();
  if (window == nullptr || !window->shown() || !window->visible()) return;
  window->make_current();
  view_.PaintNow();
  view_.clear_damage();
  XSync(display_, False);
}

std::unique_ptr<WidgetPeer> MakeImagePeer(TImage& image, Session& session) {
  auto peer =
      std::make_unique<ImagePeer>(*new ImageView(image, session.Painter()), session.XDisplay());
  // What a screen reader says of the picture: its size and what it is for.
  peer->SetAccessibleName("Test image", std::to_string(image.Width()) + " by " +
                                            std::to_string(image.Height()) +
                                            " pixels, 256 colours, coloured by the benchmarks");
  return peer;
}

}  // namespace platform::fltk
