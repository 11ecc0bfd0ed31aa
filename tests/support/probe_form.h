// A small form with one control of each class, for tests of the form machinery and of the
// backend's windows: Image1, Button1 (its click runs Run), Edit1 and Label1. Its creation runs
// Prepare, which gives the image a bitmap of the image's size, as a program's creation handler
// does. What Run does, and how often it ran, is for each test to set and read.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string_view>

#include "platform/forms/form.h"

namespace test_support {

inline constexpr std::array kProbeControls = {
    platform::ControlLayout{"Image1", platform::ControlClass::TImage, 100, 8, 40, 30},
    platform::ControlLayout{"Button1", platform::ControlClass::TButton, 8, 8, 80, 25, "Go", 0,
                            nullptr, "Run"},
    platform::ControlLayout{"Edit1", platform::ControlClass::TEdit, 8, 40, 60, 21, "0", 1},
    platform::ControlLayout{"Label1", platform::ControlClass::TStaticText, 8, 70, 30, 17, "ms", 2},
};

// The probe's form (at 10, 10, 200 × 150) around `controls`, with `on_create` as its creation
// handler.
constexpr platform::FormLayout ProbeLayout(std::span<const platform::ControlLayout> controls,
                                           std::string_view on_create = "Prepare") {
  return platform::FormLayout{.name = "Probe",
                              .caption = "Probe",
                              .left = 10,
                              .top = 10,
                              .width = 200,
                              .height = 150,
                              .font = {"MS Sans Serif", -11},
                              .pixels_per_inch = 96,
                              .on_create = on_create,
                              .controls = controls};
}

inline constexpr platform::FormLayout kProbeLayout = ProbeLayout(kProbeControls);

class ProbeForm : public platform::TForm {
 public:
  explicit ProbeForm(const platform::FormLayout& layout = kProbeLayout) : TForm(layout) {
    BindField("Image1", image);
    BindField("Button1", button);
    BindField("Edit1", edit);
    BindField("Label1", label);
    BindHandler("Run", &ProbeForm::Run);
    BindHandler("Prepare", &ProbeForm::Prepare);
  }

  void Run(platform::TObject* sender) {
    ++runs;
    last_sender = sender;
    if (on_run) on_run();
  }
  void Prepare(platform::TObject*) {
    platform::TBitmap* bitmap = image->Picture()->Bitmap();
    bitmap->SetWidth(image->Width());
    bitmap->SetHeight(image->Height());
  }

  platform::TImage* image = nullptr;
  platform::TButton* button = nullptr;
  platform::TEdit* edit = nullptr;
  platform::TStaticText* label = nullptr;
  std::function<void()> on_run;
  int runs = 0;
  platform::TObject* last_sender = nullptr;
};

}  // namespace test_support
