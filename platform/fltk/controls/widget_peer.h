// What the widgets of all controls share: the peer of a control shown by one toolkit widget, and
// how the class library's texts, colours and fonts become the toolkit's.
#pragma once

#include <FL/Enumerations.H>
#include <FL/Fl_Widget.H>
#include <X11/Xlib.h>

#include <string>
#include <string_view>

#include "platform/fltk/accessibility/accessible_host.h"
#include "platform/forms/backend.h"
#include "platform/forms/font.h"
#include "platform/graphics/tcolor.h"

namespace platform::fltk {

// `text` as a toolkit label shows it: '@' and '&' are literal, not symbols or shortcuts.
std::string LabelText(std::string_view text);

// The toolkit's colour for `color`; the controls' face colour is the toolkit's background.
Fl_Color ToolkitColor(TColor color);

class Fonts;
class Session;

// Gives `widget`'s label the face, size and colour of `font`, loaded by `fonts`.
void ApplyFont(Fonts& fonts, Fl_Widget& widget, const TFont& font);

// A control's peer over its widget, which the widget's window owns. Text is the widget's label;
// a synchronous repaint waits on `display` until the server has drawn it. It also tells screen
// readers what the control is (its kind, name, description and label).
class WidgetPeer : public ControlPeer, public accessibility::AccessibleControl {
 public:
  WidgetPeer(Fl_Widget& widget, Display* display, accessibility::AccessibleKind kind)
      : widget_(widget), display_(display), kind_(kind) {}
  void SetText(std::string_view text) override;
  std::string Text() const override;
  void Invalidate() override;
  void Repaint() override;

  accessibility::AccessibleKind Kind() const noexcept override { return kind_; }
  Fl_Widget& Widget() const noexcept override { return widget_; }
  std::string AccessibleName() const override { return accessible_name_; }
  std::string AccessibleDescription() const override { return accessible_description_; }
  const AccessibleControl* LabelledBy() const noexcept override { return labelled_by_; }
  const AccessibleControl* GroupHead() const noexcept override { return group_head_; }

  void SetAccessibleName(std::string name, std::string description = {}) {
    accessible_name_ = std::move(name);
    accessible_description_ = std::move(description);
  }
  // `label` names this control for screen readers; it must outlive this peer's window.
  void SetLabelledBy(const AccessibleControl* label) noexcept { labelled_by_ = label; }
  // `head` is the button whose run writes this field; it must outlive this peer's window.
  void SetGroupHead(const AccessibleControl* head) noexcept { group_head_ = head; }

 protected:
  Fl_Widget& widget_;
  Display* display_;

 private:
  accessibility::AccessibleKind kind_;
  std::string accessible_name_;
  std::string accessible_description_;
  const AccessibleControl* labelled_by_ = nullptr;
  const AccessibleControl* group_head_ = nullptr;
};

}  // namespace platform::fltk
