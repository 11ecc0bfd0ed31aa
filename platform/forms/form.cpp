/*
 * Turns a FormLayout into a live form and keeps a process-wide map from handles to forms. The
 * constructor only registers the form; a derived constructor then binds fields and handlers by
 * name. Create does the rest in order: Load makes and scales the controls, fills the bound fields
 * and looks up the events, OnCreate runs, and the backend makes the native peers last. Bindings
 * must therefore exist before Create.
 */
#include "platform/forms/form.h"

#include <algorithm>
#include <unordered_map>

#include "platform/forms/application.h"
#include "platform/forms/scaling.h"
#include "platform/system/exception.h"

namespace platform {
namespace {

// A local static is built on first use, so a form constructed before main finds the map ready.
std::unordered_map<std::uintptr_t, TForm*>& FormsByHandle() {
  static std::unordered_map<std::uintptr_t, TForm*> forms;
  return forms;
}

// Counts up without reuse, so the handle of a destroyed form does not come to name a later one.
std::uintptr_t next_handle = 0x10;

std::unique_ptr<TControl> MakeControl(TForm& owner, const ControlLayout& layout) {
  const std::string name(layout.name);
  const std::string text(layout.text);
  switch (layout.control_class) {
    case ControlClass::TImage:
      return std::make_unique<TImage>(owner, name);
    case ControlClass::TButton: {
      auto button = std::make_unique<TButton>(owner, name);
      button->SetCaption(text);
      return button;
    }
    case ControlClass::TEdit: {
      auto edit = std::make_unique<TEdit>(owner, name);
      edit->SetText(text);
      return edit;
    }
    case ControlClass::TStaticText: {
      auto label = std::make_unique<TStaticText>(owner, name);
      label->SetCaption(text);
      return label;
    }
  }
  throw EReadError(std::string(owner.Name()) + "." + name + ": unknown control class");
}

// MulDiv keeps the sign, and with it the meaning of the height: -11 at 96 shown at 120 gives
// -13.75, rounded to -14. The colour stays TFont's default.
TFont ScaledFont(const FontLayout& layout, int pixels_per_inch, int layout_pixels_per_inch) {
  TFont font;
  font.name = std::string(layout.name);
  font.height = MulDiv(layout.height, pixels_per_inch, layout_pixels_per_inch);
  font.charset = layout.charset;
  return font;
}

}  // namespace

// The layout is kept by reference and read in Load, so it must live at least until Create has run.
TForm::TForm(const FormLayout& layout)
    : layout_(layout), name_(layout.name), caption_(layout.caption) {
  handle_ = HWND{next_handle++};
  FormsByHandle()[static_cast<std::uintptr_t>(handle_)] = this;
}

TForm::~TForm() {
  // Peers refer to their controls, so they go first.
  peer_.reset();
  FormsByHandle().erase(static_cast<std::uintptr_t>(handle_));
}

TForm* TForm::FromHandle(HWND handle) noexcept {
  const auto found = FormsByHandle().find(static_cast<std::uintptr_t>(handle));
  return found == FormsByHandle().end() ? nullptr : found->second;
}

TControl* TForm::FindControl(std::string_view name) const noexcept {
  const auto found = std::find_if(control_order_.begin(), control_order_.end(),
                                  [&](const TControl* c) { return c->Name() == name; });
  return found == control_order_.end() ? nullptr : *found;
}

TNotifyEvent TForm::FindHandler(std::string_view owner, std::string_view event,
                                std::string_view name) const {
  // No name means no handler: the empty function tests false, which Create relies on for OnCreate.
  if (name.empty()) return {};
  const auto found = handlers_.find(name);
  if (found == handlers_.end()) {
    throw EReadError(std::string(owner) + "." + std::string(event) + ": " + name_ +
                     " has no handler named " + std::string(name));
  }
  return found->second;
}

void TForm::Load(int pixels_per_inch) {
  const int design = layout_.pixels_per_inch;
  const auto scale = [&](int value) { return MulDiv(value, pixels_per_inch, design); };
  pixels_per_inch_ = pixels_per_inch;
  left_ = layout_.left;
  top_ = layout_.top;
  font_ = ScaledFont(layout_.font, pixels_per_inch, design);

  for (const ControlLayout& item : layout_.controls) {
    const auto field = fields_.find(item.name);
    if (field == fields_.end()) {
      throw EReadError(name_ + "." + std::string(item.name) + ": " + name_ +
                       " has no field of that name");
    }
    // The assign function made by BindField casts to the field's type without a check of its own;
    // this comparison is what makes the cast valid.
    if (field->second.control_class != item.control_class) {
      throw EReadError(name_ + "." + std::string(item.name) +
                       ": the layout's class differs from the field's");
    }
    std::unique_ptr<TControl> control = MakeControl(*this, item);
    control->SetBounds(scale(item.left), scale(item.top), scale(item.width), scale(item.height));
    control->SetTabOrder(item.tab_order);
    control->SetFont(item.font != nullptr ? ScaledFont(*item.font, pixels_per_inch, design)
                                          : font_);
    if (control->Class() == ControlClass::TButton) {
      ControlAs<TButton>(*control).OnClick =
          FindHandler(name_ + "." + std::string(item.name), "OnClick", item.on_click);
    } else if (!item.on_click.empty()) {
      throw EReadError(name_ + "." + std::string(item.name) +
                       ".OnClick: the control has no such event");
    }
    // The raw pointers are taken before the move below empties control. They stay good as
    // controls_ grows, since the controls themselves do not move.
    field->second.assign(control.get());
    control_order_.push_back(control.get());
    controls_.push_back(std::move(control));
  }
  OnCreate = FindHandler(name_, "OnCreate", layout_.on_create);

  // The client area is the design's outer size less its frame, scaled like everything else,
  // and never smaller than what it holds.
  client_width_ = scale(layout_.width - 2 * kNominalBorder);
  client_height_ = scale(layout_.height - kNominalCaption - 2 * kNominalBorder);
  // Position and size are rounded separately, so a right edge can pass the scaled one: left 2 and
  // width 2 at 120/96 become 3 + 3 = 6, while 4 scales to 5.
  for (const TControl* control : control_order_) {
    client_width_ = std::max(client_width_, control->Left() + control->Width());
    client_height_ = std::max(client_height_, control->Top() + control->Height());
  }
}

void TForm::Create(TApplication& application, int pixels_per_inch) {
  Load(pixels_per_inch);
  // OnCreate runs before the peers exist, so they start from what it leaves in the controls. Load
  // stays outside Guard, so its EReadError reaches the caller.
  application.Guard([this] {
    if (OnCreate) OnCreate(this);
  });
  peer_ = application.WindowBackend().CreateFormPeer(*this);
}

void TForm::Show() {
  if (peer_) peer_->Show();
}

void TForm::Close() noexcept {
  if (Application != nullptr && Application->MainForm() == this) {
    Application->Guard([] { Application->Terminate(); });
    return;
  }
  if (peer_) peer_->Hide();
}

}  // namespace platform
