// A form's image: the widget that puts the picture's bitmap on screen through the image painter,
// and the peer of a TImage, whose synchronous repaint paints straight into the window.
#pragma once

#include <FL/Fl_Widget.H>
#include <X11/Xlib.h>

#include <memory>

#include "platform/fltk/controls/widget_peer.h"
#include "platform/fltk/image_painter.h"
#include "platform/forms/controls.h"

namespace platform::fltk {

class ImageView final : public Fl_Widget {
 public:
  // `painter` must outlive the view.
  ImageView(TImage& image, ImagePainter& painter);

  void draw() override;
  // Paints into the current window; the caller has made it current and tells the image that
  // it is painted.
  void PaintNow();

 private:
  TImage& image_;
  ImagePainter& painter_;
};

class ImagePeer final : public WidgetPeer {
 public:
  ImagePeer(ImageView& view, Display* display)
      : WidgetPeer(view, display, accessibility::AccessibleKind::kImage), view_(view) {}
  void SetText(std::string_view) override {}
  std::string Text() const override { return {}; }
  // Synchronous: paints straight into the window and waits until the server has drawn it.
  void Repaint() override;

 private:
  ImageView& view_;
};

// Makes `image`'s view in the toolkit's current group, drawn through the session's painter;
// `session` must outlive it.
std::unique_ptr<WidgetPeer> MakeImagePeer(TImage& image, Session& session);

}  // namespace platform::fltk
