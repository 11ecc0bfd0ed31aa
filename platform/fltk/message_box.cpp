#include "platform/fltk/message_box.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <string>
#include <utility>

#include "platform/fltk/controls/widget_peer.h"
#include "platform/fltk/fonts.h"
#include "platform/fltk/form_window.h"
#include "platform/fltk/session.h"
#include "platform/fltk/toolkit_entry.h"
#include "platform/fltk/top_level_window.h"
#include "platform/forms/application.h"

namespace platform::fltk {
namespace {

constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kMaxTextWidth = 420;
// The toolkit draws a box's label this far in from each side when it is aligned to one.
constexpr int kLabelInset = 3;

// The error icon: a red disc with a white cross.
class ErrorIcon final : public Fl_Widget {
 public:
  ErrorIcon(int x, int y) : Fl_Widget(x, y, kIconSize, kIconSize) {}
  void draw() override {
    CallFromToolkit([this] {
      fl_color(fl_rgb_color(200, 30, 30));
      fl_pie(x(), y(), w(), h(), 0, 360);
      fl_color(FL_WHITE);
      fl_line_style(FL_SOLID | FL_CAP_ROUND, 4);
      const int inset = w() / 3;
      fl_line(x() + inset, y() + inset, x() + w() - inset, y() + h() - inset);
      fl_line(x() + w() - inset, y() + inset, x() + inset, y() + h() - inset);
      fl_line_style(0);
    });
  }
};

class MessageWindow final : public Fl_Window {
 public:
  MessageWindow(int w, int h, std::string copy_text, accessibility::AccessibilityLoader& loader)
      : Fl_Window(w, h), copy_text_(std::move(copy_text)), loader_(loader) {}

  // A box can be the program's first window on screen (a failure while the main window is
  // made): screen readers are served from its first frame on, as from the main window's.
  void flush() override {
    Fl_Window::flush();
    CallFromToolkit([this] { loader_.FirstFrameShown(); });
  }

  int handle(int event) override {
    return CallFromToolkit(
        [this, event] {
          if (event == FL_KEYBOARD || event == FL_SHORTCUT) {
            const int key = Fl::event_key();
            if ((Fl::event_state() & FL_CTRL) && (key == 'c' || key == FL_Insert)) {
              Fl::copy(copy_text_.data(), static_cast<int>(copy_text_.size()), 1);
              return 1;
            }
            if (key == FL_Enter || key == FL_KP_Enter || key == FL_Escape) {
              hide();
              return 1;
            }
          }
          return Fl_Window::handle(event);
        },
        1);
  }

 private:
  std::string copy_text_;
  accessibility::AccessibilityLoader& loader_;
};

// The box as a screen reader sees it, while it is shown: an alert titled by its caption, with
// its message as a label and its button, which the screen reader can press.
class BoxControl final : public accessibility::AccessibleControl {
 public:
  BoxControl(accessibility::AccessibleKind kind, Fl_Widget& widget, std::string name)
      : kind_(kind), widget_(widget), name_(std::move(name)) {}
  ~BoxControl() { Fl::remove_timeout(PressNow, this); }
  BoxControl(const BoxControl&) = delete;
  BoxControl& operator=(const BoxControl&) = delete;

  accessibility::AccessibleKind Kind() const noexcept override { return kind_; }
  Fl_Widget& Widget() const noexcept override { return widget_; }
  std::string AccessibleName() const override { return name_; }
  void PressLater() const override {
    Fl::add_timeout(0.0, PressNow, const_cast<BoxControl*>(this));
  }

 private:
  static void PressNow(void* data) {
    CallFromToolkit([data] { static_cast<BoxControl*>(data)->widget_.do_callback(); });
  }

  accessibility::AccessibleKind kind_;
  Fl_Widget& widget_;
  std::string name_;
};

class BoxAccessible final : public accessibility::AccessibleWindow {
 public:
  BoxAccessible(Session& session, Fl_Window& box, std::string caption, Fl_Widget& message,
                std::string text, Fl_Widget& button)
      : session_(session),
        box_(box),
        caption_(std::move(caption)),
        message_(accessibility::AccessibleKind::kLabel, message, std::move(text)),
        button_(accessibility::AccessibleKind::kPushButton, button, "OK"),
        controls_{&message_, &button_} {
    session_.Accessibility().AddWindow(*this);
  }
  ~BoxAccessible() { session_.Accessibility().RemoveWindow(*this); }
  BoxAccessible(const BoxAccessible&) = delete;
  BoxAccessible& operator=(const BoxAccessible&) = delete;

  accessibility::AccessibleWindowRole Role() const noexcept override {
    return accessibility::AccessibleWindowRole::kAlert;
  }
  Fl_Window& Window() const noexcept override { return box_; }
  std::string Caption() const override { return caption_; }
  std::span<const accessibility::AccessibleControl* const> Controls() const noexcept override {
    return controls_;
  }

 private:
  Session& session_;
  Fl_Window& box_;
  std::string caption_;
  BoxControl message_;
  BoxControl button_;
  const accessibility::AccessibleControl* controls_[2];
};

// What Ctrl+C puts on the clipboard: the box as text, as desktop message boxes copy it.
std::string CopyText(std::string_view caption, std::string_view text) {
  const std::string rule = "---------------------------\n";
  return rule + std::string(caption) + "\n" + rule + std::string(text) + "\n" + rule + "OK\n" +
         rule;
}

}  // namespace

int RunMessageBox(Session& session, const TForm* owner, std::string_view text,
                  std::string_view caption, UINT type) {
  TFont font;
  font.name = "MS Sans Serif";
  font.height = owner != nullptr ? owner->Font().height : -11;
  const ToolkitFont toolkit_font = session.Faces().For(font);
  const std::string label = LabelText(text);

  fl_font(toolkit_font.face, toolkit_font.size);
  int text_width = kMaxTextWidth;
  int text_height = 0;
  fl_measure(label.c_str(), text_width, text_height, 0);
  const bool has_icon = (type & MB_ICONERROR) != 0;
  const int text_left = kMargin + (has_icon ? kIconSize + kMargin : 0);
  const int body_height = std::max(text_height, has_icon ? kIconSize : 0);
  const int width =
      std::max(text_left + text_width + kMargin, 2 * kMargin + kButtonWidth + 2 * kMargin);
  const int height = kMargin + body_height + kMargin + kButtonHeight + kMargin;

  MessageWindow box(width, height, CopyText(caption, text), session.Accessibility());
  box.copy_label(std::string(caption).c_str());
  // The controls' face colour, as the toolkit's background colour index (see ToolkitColor).
  box.color(FL_BACKGROUND_COLOR);
  if (has_icon) new ErrorIcon(kMargin, kMargin);
  // The label goes where the text was measured for: the box reaches past the measured width by
  // the toolkit's inset on each side, or the last word of a full line would wrap.
  auto* message =
      new Fl_Box(text_left - kLabelInset, kMargin, text_width + 2 * kLabelInset, body_height);
  message->copy_label(label.c_str());
  message->labelfont(toolkit_font.face);
  message->labelsize(toolkit_font.size);
  message->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
  auto* ok = new Fl_Button((width - kButtonWidth) / 2, height - kMargin - kButtonHeight,
                           kButtonWidth, kButtonHeight, "OK");
  ok->labelfont(toolkit_font.face);
  ok->labelsize(toolkit_font.size);
  ok->callback(
      [](Fl_Widget* button, void*) { CallFromToolkit([button] { button->window()->hide(); }); });
  box.end();

  // Over the owner, not under the mouse pointer.
  int owner_x = 0;
  int owner_y = 0;
  int owner_w = 0;
  int owner_h = 0;
  Fl_Window* const owner_window = owner != nullptr ? WindowOf(*owner) : nullptr;
  if (Fl_Window* window = owner_window; window != nullptr && window->shown()) {
    owner_x = window->x();
    owner_y = window->y();
    owner_w = window->w();
    owner_h = window->h();
  } else if (owner != nullptr) {
    owner_x = owner->Left();
    owner_y = owner->Top();
    owner_w = owner->ClientWidth();
    owner_h = owner->ClientHeight();
  } else {
    Fl::screen_xywh(owner_x, owner_y, owner_w, owner_h, 0);
  }
  box.position(owner_x + (owner_w - width) / 2, owner_y + (owner_h - height) / 2);
  box.set_modal();
  // Seen by screen readers from before it shows until its widgets go.
  const BoxAccessible accessible(session, box, std::string(caption), *message, std::string(text),
                                 *ok);
  ShowTopLevel(session.XDisplay(), box, WindowRole::kDialog, owner_window);
  ok->take_focus();
  // A failure the program cannot go on after ends the box too, so that it reaches the main loop;
  // so does a signal that ends the program.
  while (box.shown() && !session.Failures().CannotGoOn() && !session.Accessibility().Ending()) {
    session.Failures().WaitForEvents();
  }
  return IDOK;
}

}  // namespace platform::fltk
