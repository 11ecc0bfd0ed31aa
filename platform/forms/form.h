// TForm: a top-level window built from a FormLayout. A derived form binds its control fields
// and handler methods by name in its constructor; TApplication::CreateForm then loads the
// layout, scaled to the screen's density, and runs the creation event.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api.h"
#include "platform/forms/backend.h"
#include "platform/forms/controls.h"
#include "platform/forms/layout.h"

namespace platform {

class TApplication;

// The frame a desktop of the layout's design draws around a window: 4-pixel borders and a
// 19-pixel caption bar (18 plus its rule). An X11 window manager draws its own frame, so the
// layout's outer size is turned into a client size with these, at the layout's density.
inline constexpr int kNominalBorder = 4;
inline constexpr int kNominalCaption = 19;

class RGB_PLATFORM_API TForm : public TObject {
 public:
  explicit TForm(const FormLayout& layout);
  ~TForm() override;
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  const std::string& Name() const noexcept { return name_; }
  const std::string& Caption() const noexcept { return caption_; }
  // Screen position of the outer frame's top-left corner.
  int Left() const noexcept { return left_; }
  int Top() const noexcept { return top_; }
  int ClientWidth() const noexcept { return client_width_; }
  int ClientHeight() const noexcept { return client_height_; }
  const TFont& Font() const noexcept { return font_; }
  // The density the layout was scaled to.
  int PixelsPerInch() const noexcept { return pixels_per_inch_; }

  // Controls in creation order.
  std::span<TControl* const> Controls() const noexcept { return control_order_; }
  TControl* FindControl(std::string_view name) const noexcept;

  HWND Handle() const noexcept { return handle_; }
  FormPeer* Peer() const noexcept { return peer_.get(); }

  TNotifyEvent OnCreate;

  void Show();
  // The main form's close ends the application; any other form just hides.
  void Close() noexcept;

  // Builds the controls from the layout scaled to `pixels_per_inch`, runs OnCreate under the
  // application's exception handler, then makes the native window (still hidden).
  // Throws EReadError when the layout names a control or handler the form has not bound.
  void Create(TApplication& application, int pixels_per_inch);

  // The form a handle stands for, or nullptr.
  static TForm* FromHandle(HWND handle) noexcept;

 protected:
  template <typename Control>
  void BindField(std::string_view name, Control*& field);
  template <typename Form>
  void BindHandler(std::string_view name, void (Form::*method)(TObject*));

 private:
  struct FieldBinding {
    ControlClass control_class;
    std::function<void(TControl*)> assign;
  };

  void Load(int pixels_per_inch);
  TNotifyEvent FindHandler(std::string_view owner, std::string_view event,
                           std::string_view name) const;

  const FormLayout& layout_;
  std::string name_;
  std::string caption_;
  int left_ = 0;
  int top_ = 0;
  int client_width_ = 0;
  int client_height_ = 0;
  TFont font_;
  int pixels_per_inch_ = 96;
  std::vector<std::unique_ptr<TControl>> controls_;
  std::vector<TControl*> control_order_;
  std::map<std::string, FieldBinding, std::less<>> fields_;
  std::map<std::string, TNotifyEvent, std::less<>> handlers_;
  HWND handle_{};
  std::unique_ptr<FormPeer> peer_;
};

template <typename Control>
void TForm::BindField(std::string_view name, Control*& field) {
  fields_[std::string(name)] = FieldBinding{
      Control::kClass, [&field](TControl* control) { field = static_cast<Control*>(control); }};
}

template <typename Form>
void TForm::BindHandler(std::string_view name, void (Form::*method)(TObject*)) {
  Form* self = static_cast<Form*>(this);
  handlers_[std::string(name)] = [self, method](TObject* sender) { (self->*method)(sender); };
}

}  // namespace platform
