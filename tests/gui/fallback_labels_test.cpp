// Labels whose captions the form's face lacks, on a real X server: each character is drawn
// from a face that has it, not as the face's missing-glyph box, which looks the same for every
// character it lacks.
//
// Xlib comes after gtest: X.h defines None, a name gtest uses.
#include <gtest/gtest.h>
// clang-format off
#include <FL/Fl.H>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <vector>

#include "platform/fltk/fltk_backend.h"
#include "platform/forms/application.h"
#include "platform/forms/form.h"
#include "tests/support/private_x_server.h"
#include "tests/support/scoped_variable.h"

namespace fallback_labels {
namespace {

constexpr int kFormLeft = 40;
constexpr int kFormTop = 30;
constexpr int kLabelWidth = 40;
constexpr int kLabelHeight = 17;

constexpr std::array kLabels = {
    platform::ControlLayout{"Label1", platform::ControlClass::TStaticText, 8, 8, kLabelWidth,
                            kLabelHeight, "漢", 0},
    platform::ControlLayout{"Label2", platform::ControlClass::TStaticText, 8, 40, kLabelWidth,
                            kLabelHeight, "字", 1},
};

constexpr platform::FormLayout kLabelsLayout{.name = "Labels",
                                             .caption = "Labels",
                                             .left = kFormLeft,
                                             .top = kFormTop,
                                             .width = 120,
                                             .height = 80,
                                             .font = {"MS Sans Serif", -11},
                                             .pixels_per_inch = 96,
                                             .on_create = {},
                                             .controls = kLabels};

class LabelsForm : public platform::TForm {
 public:
  LabelsForm() : TForm(kLabelsLayout) {
    BindField("Label1", first);
    BindField("Label2", second);
  }

  platform::TStaticText* first = nullptr;
  platform::TStaticText* second = nullptr;
};

// The dark pixels of a label's area, relative to its corner.
std::vector<std::pair<int, int>> Ink(Display* display, int left, int top) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), left, top, kLabelWidth,
                            kLabelHeight, AllPlanes, ZPixmap);
  std::vector<std::pair<int, int>> ink;
  for (int y = 0; y < kLabelHeight; ++y) {
    for (int x = 0; x < kLabelWidth; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      if (((pixel >> 16) & 0xFF) < 0x80 && ((pixel >> 8) & 0xFF) < 0x80 && (pixel & 0xFF) < 0x80) {
        ink.emplace_back(x, y);
      }
    }
  }
  XDestroyImage(image);
  return ink;
}

TEST(FallbackText, LabelsDrawCharactersTheFaceLacksAsTheirOwnGlyphs) {
  test_support::PrivateXServer server;
  const test_support::ScopedVariable display("DISPLAY", server.DisplayName().c_str());
  platform::FltkBackend backend;
  platform::TApplication application(backend);
  application.Initialize();
  LabelsForm* form = nullptr;
  application.CreateForm(form);
  form->Show();
  Display* observer = XOpenDisplay(server.DisplayName().c_str());
  ASSERT_NE(observer, nullptr);
  std::vector<std::pair<int, int>> first;
  std::vector<std::pair<int, int>> second;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The private server's root is black: the labels are drawn once their areas are not all dark.
  const auto drawn = [](const std::vector<std::pair<int, int>>& ink) {
    return !ink.empty() && ink.size() < static_cast<std::size_t>(kLabelWidth * kLabelHeight);
  };
  while (std::chrono::steady_clock::now() < deadline && !(drawn(first) && drawn(second))) {
    Fl::wait(0.01);
    first = Ink(observer, kFormLeft + kLabels[0].left, kFormTop + kLabels[0].top);
    second = Ink(observer, kFormLeft + kLabels[1].left, kFormTop + kLabels[1].top);
  }
  XCloseDisplay(observer);

  for (const auto* ink : {&first, &second}) {
    ASSERT_FALSE(ink->empty()) << "no caption drawn";
    const auto [left, right] = std::minmax_element(ink->begin(), ink->end());
    // A CJK glyph is about as wide as the face is high (11 pixels).
    EXPECT_GE(right->first - left->first + 1, 8);
  }
  // The face's missing-glyph box is the same for both.
  EXPECT_NE(first, second);
  form->Close();
}

}  // namespace
}  // namespace fallback_labels
