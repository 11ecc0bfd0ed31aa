/*
 * Adds ATK's image interface to the common widget object, so that a picture answers for its
 * description, size and place. The type macro has ImageInit install the three calls, and
 * NewImageViewAccessible makes objects of that type. Description and place are passed on to the
 * object's own AtkObject and AtkComponent answers, while the size is read from the widget at each
 * call.
 */
#include "platform/fltk/accessibility_module/controls/image_view_accessible.h"

#include <FL/Fl_Widget.H>

#include "platform/fltk/accessibility_module/widget_accessible.h"

// `parent` must stay first: GObject uses a pointer to this object as a pointer to its parent type.
struct RgbImageViewAccessible {
  RgbWidgetAccessible parent;
};
struct RgbImageViewAccessibleClass {
  RgbWidgetAccessibleClass parent_class;
};

namespace platform::fltk {
namespace {

const gchar* GetImageDescription(AtkImage* image) {
  return atk_object_get_description(ATK_OBJECT(image));
}

void GetImageSize(AtkImage* image, gint* width, gint* height) {
  *width = *height = -1;
  const accessibility::AccessibleControl* control = accessibility::ControlOf(ATK_OBJECT(image));
  // Without a control both sizes stay -1, which is how ATK marks a size it can't tell.
  if (control == nullptr) return;
  *width = control->Widget().w();
  *height = control->Widget().h();
}

void GetImagePosition(AtkImage* image, gint* x, gint* y, AtkCoordType coordinates) {
  gint width = 0;
  gint height = 0;
  atk_component_get_extents(ATK_COMPONENT(image), x, y, &width, &height, coordinates);
}

void ImageInit(AtkImageIface* iface) {
  iface->get_image_description = GetImageDescription;
  iface->get_image_size = GetImageSize;
  iface->get_image_position = GetImagePosition;
}

}  // namespace
}  // namespace platform::fltk

// Only AtkImage is added here, so the AtkComponent that GetImagePosition casts to must come from
// the parent type.
G_DEFINE_TYPE_WITH_CODE(RgbImageViewAccessible, rgb_image_view_accessible,
                        rgb_widget_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_IMAGE, platform::fltk::ImageInit))

static void rgb_image_view_accessible_init(RgbImageViewAccessible*) {}
static void rgb_image_view_accessible_class_init(RgbImageViewAccessibleClass*) {}

namespace platform::fltk {

AtkObject* NewImageViewAccessible(const accessibility::AccessibleControl& image, AtkObject* parent,
                                  int index) {
  return accessibility::NewWidgetAccessible(rgb_image_view_accessible_get_type(), image, parent,
                                            index, ATK_ROLE_IMAGE);
}

}  // namespace platform::fltk
