/*
 * Gives each control a peer that paints by counting and each form a peer that does nothing.
 * CreateFormPeer attaches the control peers first; these add to counters in the backend, which
 * must outlive them.
 */
#include "platform/forms/null_backend.h"

#include "platform/forms/application.h"
#include "platform/forms/form.h"

namespace platform {

// Outside the unnamed namespace because NullBackend's friend declaration names
// platform::NullControlPeer; a class in there would be a different one, without access to the
// counters.
class NullControlPeer final : public ControlPeer {
 public:
  NullControlPeer(NullBackend& backend, std::string text)
      : backend_(backend), text_(std::move(text)) {}
  void SetText(std::string_view text) override { text_ = std::string(text); }
  std::string Text() const override { return text_; }
  void Invalidate() override { ++backend_.invalidations_; }
  void Repaint() override { ++backend_.repaints_; }

 private:
  NullBackend& backend_;
  std::string text_;
};

namespace {

class NullFormPeer final : public FormPeer {
 public:
  void Show() override {}
  void Hide() override {}
};

}  // namespace

// An edit field's peer starts with the text the field holds; no other control's peer holds text
// of its own here.
std::unique_ptr<ControlPeer> NullBackend::MakeControlPeer(TControl& control) {
  switch (control.Class()) {
    case ControlClass::TEdit:
      return std::make_unique<NullControlPeer>(*this, ControlAs<TEdit>(control).Text());
    case ControlClass::TImage:
    case ControlClass::TButton:
    case ControlClass::TStaticText:
      return std::make_unique<NullControlPeer>(*this, std::string());
  }
  // Reached only by a value outside ControlClass.
  return nullptr;
}

std::unique_ptr<FormPeer> NullBackend::CreateFormPeer(TForm& form) {
  for (TControl* control : form.Controls()) control->AttachPeer(MakeControlPeer(*control));
  return std::make_unique<NullFormPeer>();
}

void NullBackend::WaitMessage() { PostQuitMessage(0); }

int NullBackend::MessageBox(const TForm* owner, std::string_view text, std::string_view caption,
                            UINT type) {
  // Records the box and answers at once, so code that waits for a reply goes on without a user.
  messages_.push_back(ShownMessage{std::string(text), std::string(caption), type, owner});
  return IDOK;
}

}  // namespace platform
