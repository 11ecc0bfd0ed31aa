#include "platform/fltk/form_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Input.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "platform/fltk/accessibility/accessibility_loader.h"
#include "platform/fltk/fonts.h"
#include "platform/fltk/paste_guard.h"
#include "platform/fltk/toolkit_entry.h"
#include "platform/fltk/top_level_window.h"
#include "platform/forms/accessible_names.h"
#include "platform/graphics/tcolor.h"

namespace platform::fltk {
namespace {

Fl_Color ToolkitColor(TColor color) {
  // The face colour of controls is the toolkit's background colour, which the backend sets to
  // it. As that colour index it becomes the nearest grey the screen offers, as the buttons'
  // faces do; as an RGB value an 8-bit screen would round it into the toolkit's colour cube,
  // to white.
  if (color == clBtnFace) return FL_BACKGROUND_COLOR;
  const COLORREF rgb = ColorToRGB(color);
  return fl_rgb_color(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

class FormWindow final : public Fl_Window {
 public:
  TForm& Form() { return form_; }

  explicit FormWindow(TForm& form)
      : Fl_Window(form.Left(), form.Top(), form.ClientWidth(), form.ClientHeight()), form_(form) {
    copy_label(form.Caption().c_str());
    color(ToolkitColor(clBtnFace));
    // No box: the toolkit then gives the X window no background, so mapping it shows nothing
    // of its own until the first frame below is copied in; draw() paints the background.
    box(FL_NO_BOX);
    callback(OnCloseRequest, this);
  }

  void draw() override {
    if ((damage() & ~FL_DAMAGE_CHILD) != 0) {
      fl_color(color());
      fl_rectf(0, 0, w(), h());
    }
    Fl_Window::draw();
  }

  // The first frame reaches the screen in one piece: drawn whole into a pixmap, then copied in
  // one request, so nobody sees a window without its captions. Later frames draw directly.
  void flush() override {
    if (shown_first_frame_) {
      Fl_Window::flush();
      return;
    }
    shown_first_frame_ = true;
    make_current();
    const Fl_Offscreen frame = fl_create_offscreen(w(), h());
    {
      fl_begin_offscreen(frame);
      damage(FL_DAMAGE_ALL);
      draw();
      fl_end_offscreen();
    }
    fl_copy_offscreen(0, 0, w(), h(), frame, 0, 0);
    fl_delete_offscreen(frame);
    accessibility::FirstFrameShown();
  }

 private:
  static void OnCloseRequest(Fl_Widget*, void* data) {
    CallFromToolkit([data] {
      // The toolkit sends Escape down the close path; on a desktop Escape does not close a
      // main window.
      if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
      static_cast<FormWindow*>(data)->form_.Close();
    });
  }

  TForm& form_;
  bool shown_first_frame_ = false;
};

// Space presses a focused button in the toolkit already; Return should too.
class PushButton final : public Fl_Button {
 public:
  PushButton(int x, int y, int w, int h) : Fl_Button(x, y, w, h) {}
  ~PushButton() override { Fl::remove_timeout(PressNow, this); }

  // A press asked for from outside (a screen reader) runs from the loop like a click's.
  void PressLater() { Fl::add_timeout(0.0, PressNow, this); }

  int handle(int event) override {
    return CallFromToolkit(
        [this, event] {
          if (event == FL_KEYBOARD && Fl::focus() == this &&
              (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
            do_callback();
            return 1;
          }
          return Fl_Button::handle(event);
        },
        1);
  }

 private:
  static void PressNow(void* data) {
    CallFromToolkit([data] {
      auto* button = static_cast<PushButton*>(data);
      if (button->active_r()) button->do_callback();
    });
  }
};

// An edit field whose pastes go through the paste guard.
class Field final : public Fl_Input {
 public:
  Field(int x, int y, int w, int h, std::size_t max_bytes)
      : Fl_Input(x, y, w, h), max_bytes_(max_bytes) {}
  ~Field() override { ForgetPasteTarget(*this); }

  int handle(int event) override {
    return CallFromToolkit(
        [this, event] {
          if (IsPasteRequest(event)) ExpectPaste(*this, max_bytes_);
          if (event == FL_KEYBOARD && Fl::event_length() > 0) return HandleTyped();
          return Fl_Input::handle(event);
        },
        1);
  }

 private:
  // The ways the toolkit's input field asks for a selection: Ctrl+V, Shift+Insert, the middle
  // button, and a drop.
  static bool IsPasteRequest(int event) {
    if (event == FL_DND_RELEASE) return true;
    if (event == FL_PUSH) return Fl::event_button() == FL_MIDDLE_MOUSE;
    if (event != FL_KEYBOARD) return false;
    const int key = Fl::event_key();
    const int state = Fl::event_state();
    return ((state & FL_CTRL) && key == 'v') || ((state & FL_SHIFT) && key == FL_Insert);
  }

  // Keysyms that stand for surrogates or numbers past Unicode reach us as bytes that are not
  // UTF-8; typed as they come, the field would hold text nothing else can read.
  int HandleTyped() {
    const std::string_view typed(Fl::event_text(), static_cast<std::size_t>(Fl::event_length()));
    std::string clean = CleanPastedText(typed, typed.size() * 3);
    if (clean == typed) return Fl_Input::handle(FL_KEYBOARD);
    char* const saved_text = Fl::e_text;
    const int saved_length = Fl::e_length;
    Fl::e_text = clean.data();
    Fl::e_length = static_cast<int>(clean.size());
    const int handled = Fl_Input::handle(FL_KEYBOARD);
    Fl::e_text = saved_text;
    Fl::e_length = saved_length;
    return handled;
  }

  std::size_t max_bytes_;
};

// Static text starts at the control's own left edge, as desktop labels do; the toolkit's box
// labels keep a 3-pixel margin, which pushes text into the next control once the layout is
// scaled.
class StaticLabel final : public Fl_Widget {
 public:
  // A flat box in the window's colour, so a changed caption leaves nothing of the old one.
  StaticLabel(int x, int y, int w, int h) : Fl_Widget(x, y, w, h) { box(FL_FLAT_BOX); }

  void draw() override {
    CallFromToolkit([this] {
      draw_box();
      fl_font(labelfont(), labelsize());
      fl_color(labelcolor());
      fl_draw(label(), x(), y(), w(), h(), FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE);
    });
  }
};

class ImageView final : public Fl_Widget {
 public:
  ImageView(TImage& image, ImagePainter& painter)
      : Fl_Widget(image.Left(), image.Top(), image.Width(), image.Height()),
        image_(image),
        painter_(painter) {}

  void draw() override {
    CallFromToolkit([this] {
      try {
        PaintNow();
      } catch (const std::bad_alloc&) {
        // A window that cannot show its image has nothing to offer.
        throw CannotGoOn("out of memory: the " + std::to_string(w()) + " x " + std::to_string(h()) +
                         " image cannot be drawn");
      }
    });
  }

  // Paints into the current window; the caller has made it current.
  void PaintNow() {
    image_.Painted();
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

 private:
  TImage& image_;
  ImagePainter& painter_;
};

using accessibility::AccessibleControl;
using accessibility::AccessibleKind;

class WidgetPeer : public ControlPeer, public AccessibleControl {
 public:
  WidgetPeer(Fl_Widget& widget, AccessibleKind kind) : widget_(widget), kind_(kind) {}
  void SetText(std::string_view text) override { widget_.copy_label(LabelText(text).c_str()); }
  std::string Text() const override { return widget_.label() ? widget_.label() : ""; }
  void Invalidate() override { widget_.redraw(); }
  void Repaint() override {
    widget_.redraw();
    Fl::flush();
    XSync(fl_display, False);
  }

  AccessibleKind Kind() const noexcept override { return kind_; }
  Fl_Widget& Widget() const noexcept override { return widget_; }
  std::string AccessibleName() const override { return name_; }
  std::string AccessibleDescription() const override { return description_; }
  const AccessibleControl* LabelledBy() const noexcept override { return labelled_by_; }
  void PressLater() const override {
    if (kind_ == AccessibleKind::kPushButton) static_cast<PushButton&>(widget_).PressLater();
  }

  void SetAccessibleName(std::string name, std::string description = {}) {
    name_ = std::move(name);
    description_ = std::move(description);
  }
  void SetLabelledBy(const AccessibleControl* label) { labelled_by_ = label; }

 protected:
  Fl_Widget& widget_;

 private:
  AccessibleKind kind_;
  std::string name_;
  std::string description_;
  const AccessibleControl* labelled_by_ = nullptr;
};

class EditPeer final : public WidgetPeer {
 public:
  explicit EditPeer(Fl_Input& input)
      : WidgetPeer(input, AccessibleKind::kEditField), input_(input) {}
  void SetText(std::string_view text) override {
    input_.value(text.data(), static_cast<int>(text.size()));
  }
  std::string Text() const override { return std::string(input_.value(), input_.size()); }

 private:
  Fl_Input& input_;
};

class ImagePeer final : public WidgetPeer {
 public:
  explicit ImagePeer(ImageView& view) : WidgetPeer(view, AccessibleKind::kImage), view_(view) {}
  void SetText(std::string_view) override {}
  std::string Text() const override { return {}; }
  // Synchronous: paints straight into the window and waits until the server has drawn it.
  void Repaint() override {
    Fl_Window* window = view_.window();
    if (window == nullptr || !window->shown() || !window->visible()) return;
    window->make_current();
    view_.PaintNow();
    view_.clear_damage();
    XSync(fl_display, False);
  }

 private:
  ImageView& view_;
};

class FormWindowPeer final : public FormPeer, public accessibility::AccessibleWindow {
 public:
  FormWindowPeer(std::unique_ptr<FormWindow> window, std::vector<const AccessibleControl*> controls)
      : window_(std::move(window)), controls_(std::move(controls)) {
    accessibility::AddAccessibleWindow(*this);
  }
  ~FormWindowPeer() override {
    accessibility::RemoveAccessibleWindow(*this);
    window_->hide();
  }
  void Show() override { ShowTopLevel(*window_, WindowRole::kMain); }
  void Hide() override { window_->hide(); }
  Fl_Window& Window() const noexcept override { return *window_; }
  std::string Caption() const override { return window_->Form().Caption(); }
  std::span<const AccessibleControl* const> Controls() const noexcept override { return controls_; }

 private:
  std::unique_ptr<FormWindow> window_;
  std::vector<const AccessibleControl*> controls_;
};

void ApplyFont(Fl_Widget& widget, const TFont& font) {
  const ToolkitFont toolkit_font = FontFor(font);
  widget.labelfont(toolkit_font.face);
  widget.labelsize(toolkit_font.size);
  widget.labelcolor(ToolkitColor(font.color));
}

std::unique_ptr<WidgetPeer> MakeWidget(TControl& control, ImagePainter& painter) {
  const int x = control.Left();
  const int y = control.Top();
  const int w = control.Width();
  const int h = control.Height();
  if (auto* image = dynamic_cast<TImage*>(&control)) {
    auto peer = std::make_unique<ImagePeer>(*new ImageView(*image, painter));
    peer->SetAccessibleName("Test image", std::to_string(image->Width()) + " by " +
                                              std::to_string(image->Height()) +
                                              " pixels, 256 colours, coloured by the benchmarks");
    return peer;
  }
  if (auto* button = dynamic_cast<TButton*>(&control)) {
    auto* widget = new PushButton(x, y, w, h);
    widget->copy_label(LabelText(button->Caption()).c_str());
    ApplyFont(*widget, button->Font());
    widget->callback(
        [](Fl_Widget*, void* data) {
          CallFromToolkit([data] { static_cast<TButton*>(data)->Click(); });
        },
        button);
    auto peer = std::make_unique<WidgetPeer>(*widget, AccessibleKind::kPushButton);
    peer->SetAccessibleName(button->Caption());
    return peer;
  }
  if (auto* edit = dynamic_cast<TEdit*>(&control)) {
    // A character takes at most four bytes; the field itself enforces the character limit.
    auto* widget = new Field(x, y, w, h, static_cast<std::size_t>(edit->MaxLength()) * 4);
    const ToolkitFont font = FontFor(edit->Font());
    widget->textfont(font.face);
    widget->textsize(font.size);
    widget->maximum_size(edit->MaxLength());
    widget->when(FL_WHEN_NEVER);
    const std::string text = edit->Text();
    widget->value(text.data(), static_cast<int>(text.size()));
    auto peer = std::make_unique<EditPeer>(*widget);
    peer->SetAccessibleName(AccessibleFieldName(control.Owner(), control));
    return peer;
  }
  auto& label_control = dynamic_cast<TStaticText&>(control);
  auto* widget = new StaticLabel(x, y, w, h);
  widget->color(ToolkitColor(clBtnFace));
  widget->copy_label(
      LabelText(ControlText(label_control.Caption(), label_control.Font().charset)).c_str());
  ApplyFont(*widget, label_control.Font());
  auto peer = std::make_unique<WidgetPeer>(*widget, AccessibleKind::kLabel);
  peer->SetAccessibleName(StaticTextName(label_control));
  return peer;
}

}  // namespace

std::string LabelText(std::string_view text) {
  std::string label;
  label.reserve(text.size());
  for (const char c : text) {
    if (c == '@' || c == '&') label += c;
    label += c;
  }
  return label;
}

std::unique_ptr<FormPeer> MakeFormWindow(TForm& form, ImagePainter& painter) {
  auto window = std::make_unique<FormWindow>(form);
  // The toolkit's Tab key follows child order, so children go in by Tab order; controls that
  // take no focus sort first and are never visited.
  std::vector<TControl*> by_tab_order(form.Controls().begin(), form.Controls().end());
  std::stable_sort(
      by_tab_order.begin(), by_tab_order.end(),
      [](const TControl* a, const TControl* b) { return a->TabOrder() < b->TabOrder(); });
  window->begin();
  std::vector<const AccessibleControl*> accessible;
  for (TControl* control : by_tab_order) {
    std::unique_ptr<WidgetPeer> peer = MakeWidget(*control, painter);
    accessible.push_back(peer.get());
    control->AttachPeer(std::move(peer));
  }
  window->end();
  // A field is labelled by the peer of the static text that names it.
  for (TControl* control : by_tab_order) {
    const TStaticText* label = LabelOf(form, *control);
    if (label == nullptr || dynamic_cast<TEdit*>(control) == nullptr) continue;
    static_cast<WidgetPeer*>(control->Peer())
        ->SetLabelledBy(static_cast<const WidgetPeer*>(label->Peer()));
  }
  return std::make_unique<FormWindowPeer>(std::move(window), std::move(accessible));
}

int OnWindowDestroyed(void* raw, void*) {
  return CallFromToolkit(
      [raw] {
        const XEvent& event = *static_cast<XEvent*>(raw);
        if (event.type != DestroyNotify) return 0;
        for (Fl_Window* window = Fl::first_window(); window != nullptr;
             window = Fl::next_window(window)) {
          auto* form_window = dynamic_cast<FormWindow*>(window);
          if (form_window == nullptr || fl_xid(window) != event.xdestroywindow.window) continue;
          // Another client destroyed the window: as far as the user can tell it was closed.
          form_window->Form().Close();
          return 1;
        }
        return 0;
      },
      0);
}

void WatchForDestroyedWindows() { Fl::add_system_handler(OnWindowDestroyed, nullptr); }

Fl_Window* WindowOf(const TForm& form) {
  auto* peer = dynamic_cast<FormWindowPeer*>(form.Peer());
  return peer != nullptr ? &peer->Window() : nullptr;
}

}  // namespace platform::fltk
