// A window layout as data: the form's own properties and one record per control, in creation
// order. Forms are built from it by name: each control fills the form's field of that name and
// each event names a handler method of the form.
#pragma once

#include <span>
#include <string_view>

#include "platform/forms/font.h"

namespace platform {

enum class ControlClass { TImage, TButton, TEdit, TStaticText };

struct FontLayout {
  std::string_view name;
  int height;
  TFontCharset charset = TFontCharset::DEFAULT_CHARSET;
};

// Positions are left, top within the form's client area; sizes are width × height, in pixels at
// the layout's density.
struct ControlLayout {
  std::string_view name;
  ControlClass control_class;
  int left;
  int top;
  int width;
  int height;
  std::string_view text{};           // caption or edit text; empty for an image
  int tab_order = -1;                // -1 for controls without one
  const FontLayout* font = nullptr;  // nullptr: the form's font
  std::string_view on_click{};       // handler name, empty for none
};

struct FormLayout {
  std::string_view name;
  std::string_view caption;
  int left;
  int top;
  int width;  // outer size, frame included
  int height;
  FontLayout font;
  int pixels_per_inch;
  std::string_view on_create;
  std::span<const ControlLayout> controls;
};

}  // namespace platform
