// Controls of a form: the image, buttons, edit fields and static texts. A form owns its
// controls; each control owns its native peer once the form has been realised.
#pragma once

#include <cassert>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/api.h"
#include "platform/forms/backend.h"
#include "platform/forms/font.h"
#include "platform/forms/layout.h"
#include "platform/graphics/bitmap.h"

namespace platform {

class TForm;

class RGB_PLATFORM_API TObject {
 public:
  virtual ~TObject() = default;
};

// A bound event: the handler receives the object the event came from.
using TNotifyEvent = std::function<void(TObject* sender)>;

class RGB_PLATFORM_API TControl : public TObject {
 public:
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  const std::string& Name() const noexcept { return name_; }
  TForm& Owner() const noexcept { return owner_; }
  // Which of the final control classes this is; a control of class C is a C.
  ControlClass Class() const noexcept { return class_; }

  int Left() const noexcept { return left_; }
  int Top() const noexcept { return top_; }
  int Width() const noexcept { return width_; }
  int Height() const noexcept { return height_; }
  void SetBounds(int left, int top, int width, int height) noexcept;

  // Position in the Tab key's round; -1 for controls that take no focus.
  int TabOrder() const noexcept { return tab_order_; }
  void SetTabOrder(int tab_order) noexcept { tab_order_ = tab_order; }
  virtual bool TabStop() const noexcept { return false; }

  const TFont& Font() const noexcept { return font_; }
  void SetFont(TFont font) { font_ = std::move(font); }

  ControlPeer* Peer() const noexcept { return peer_.get(); }
  void AttachPeer(std::unique_ptr<ControlPeer> peer);

 protected:
  TControl(TForm& owner, ControlClass control_class, std::string name)
      : owner_(owner), name_(std::move(name)), class_(control_class) {}

 private:
  TForm& owner_;
  std::string name_;
  int left_ = 0;
  int top_ = 0;
  int width_ = 0;
  int height_ = 0;
  int tab_order_ = -1;
  // Beside tab_order_, where it takes no room of its own.
  ControlClass class_;
  TFont font_;
  std::unique_ptr<ControlPeer> peer_;
};

// Shows its picture at its top-left corner, unscaled, clipped to the control.
//
// The image is the observer of its picture: the picture's change mark is its "invalid" state.
// The first change after a paint asks the peer to paint again once the loop is idle
// (ControlPeer::Invalidate); every paint, asked for or not, clears the mark (Painted).
class RGB_PLATFORM_API TImage final : public TControl, private PictureObserver {
 public:
  static constexpr ControlClass kClass = ControlClass::TImage;
  TImage(TForm& owner, std::string name);

  TPicture* Picture() noexcept { return &picture_; }
  // The canvas of the bitmap the picture holds. Throws EInvalidOperation while it holds none.
  TCanvas* Canvas();

  // Paints the control now (synchronous); the pixels are on screen when it returns.
  void Repaint();
  // Whether a change is waiting to be painted.
  bool Invalid() const noexcept { return Peer() != nullptr && picture_.HasUnseenChange(); }
  // Told by the peer whenever it has painted the picture, on request or on its own (an expose,
  // an idle redraw), so the next change invalidates again.
  void Painted() noexcept { picture_.ChangesSeen(); }

 private:
  void PictureChanged(TPicture& picture) noexcept override;

  TPicture picture_;
};

class RGB_PLATFORM_API TButton final : public TControl {
 public:
  static constexpr ControlClass kClass = ControlClass::TButton;
  TButton(TForm& owner, std::string name) : TControl(owner, kClass, std::move(name)) {}
  bool TabStop() const noexcept override { return true; }

  const std::string& Caption() const noexcept { return caption_; }
  void SetCaption(std::string caption) { caption_ = std::move(caption); }

  TNotifyEvent OnClick;
  // Runs OnClick under the application's exception handler, which shows what it throws and
  // lets nothing escape. Without an application what OnClick throws reaches the caller.
  void Click();

 private:
  std::string caption_;
};

class RGB_PLATFORM_API TEdit final : public TControl {
 public:
  // What a single-line field holds at most unless told otherwise, in characters.
  static constexpr int kDefaultMaxLength = 32767;

  static constexpr ControlClass kClass = ControlClass::TEdit;
  TEdit(TForm& owner, std::string name) : TControl(owner, kClass, std::move(name)) {}
  bool TabStop() const noexcept override { return true; }

  std::string Text() const;
  void SetText(std::string_view text);
  int MaxLength() const noexcept { return kDefaultMaxLength; }

 private:
  std::string text_;  // used until the peer exists
};

class RGB_PLATFORM_API TStaticText final : public TControl {
 public:
  static constexpr ControlClass kClass = ControlClass::TStaticText;
  TStaticText(TForm& owner, std::string name) : TControl(owner, kClass, std::move(name)) {}

  const std::string& Caption() const noexcept { return caption_; }
  void SetCaption(std::string caption) { caption_ = std::move(caption); }

 private:
  std::string caption_;
};

// `control` as the final class it is; Control::kClass must be its class.
template <typename Control>
Control& ControlAs(TControl& control) noexcept {
  assert(control.Class() == Control::kClass);
  return static_cast<Control&>(control);
}
template <typename Control>
const Control& ControlAs(const TControl& control) noexcept {
  assert(control.Class() == Control::kClass);
  return static_cast<const Control&>(control);
}

}  // namespace platform
