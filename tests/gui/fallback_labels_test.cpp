// Labels whose captions the form's face lacks, on a real X server: each character is drawn
// from a face that has it, not as the face's missing-glyph box, which looks the same for every
// character it lacks.
//
// Xlib comes after gtest: X.h defines None, a name gtest uses.
#include <gtest/gtest.h>
// clang-format off
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <stdexcept>
#include <string>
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

struct LabelInk {
  std::vector<std::pair<int, int>> first;
  std::vector<std::pair<int, int>> second;
};

// Shows `form` and waits until both labels are drawn, as an observer on `display_name` sees.
LabelInk ShowAndWatch(LabelsForm& form, const std::string& display_name) {
  form.Show();
  Display* observer = XOpenDisplay(display_name.c_str());
  if (observer == nullptr) throw std::runtime_error("cannot open " + display_name);
  LabelInk ink;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The private server's root is black: the labels are drawn once their areas are not all dark.
  const auto drawn = [](const std::vector<std::pair<int, int>>& label) {
    return !label.empty() && label.size() < static_cast<std::size_t>(kLabelWidth * kLabelHeight);
  };
  while (std::chrono::steady_clock::now() < deadline && !(drawn(ink.first) && drawn(ink.second))) {
    Fl::wait(0.01);
    ink.first = Ink(observer, kFormLeft + kLabels[0].left, kFormTop + kLabels[0].top);
    ink.second = Ink(observer, kFormLeft + kLabels[1].left, kFormTop + kLabels[1].top);
  }
  XCloseDisplay(observer);
  return ink;
}

// The labels' form, made through the real backend on the display DISPLAY names.
struct LabelsApplication {
  LabelsApplication() {
    application.Initialize();
    application.CreateForm(form);
  }
  platform::FltkBackend backend;
  platform::TApplication application{backend};
  LabelsForm* form = nullptr;
};

TEST(FallbackText, LabelsDrawCharactersTheFaceLacksAsTheirOwnGlyphs) {
  test_support::PrivateXServer server;
  const test_support::ScopedVariable display("DISPLAY", server.DisplayName().c_str());
  LabelsApplication labels;
  const LabelInk ink = ShowAndWatch(*labels.form, server.DisplayName());

  for (const auto* label : {&ink.first, &ink.second}) {
    ASSERT_FALSE(label->empty()) << "no caption drawn";
    const auto [left, right] = std::minmax_element(label->begin(), label->end());
    // A CJK glyph is about as wide as the face is high (11 pixels).
    EXPECT_GE(right->first - left->first + 1, 8);
  }
  // The face's missing-glyph box is the same for both.
  EXPECT_NE(ink.first, ink.second);
  labels.form->Close();
}

int& XErrors() {
  static int count = 0;
  return count;
}

int CountXError(Display*, XErrorEvent*) {
  ++XErrors();
  return 0;
}

// The server frees a window's pictures with the window: nothing of the fallback's drawing may
// name one once its window is gone. (While the session lasts the backend's own handler takes
// X errors; the end of the session shows what was left.)
TEST(FallbackText, MakesNoRequestForAWindowThatIsGone) {
  test_support::PrivateXServer server;
  const test_support::ScopedVariable display("DISPLAY", server.DisplayName().c_str());
  XErrors() = 0;
  XErrorHandler previous = XSetErrorHandler(CountXError);
  Display* connection = nullptr;
  {
    LabelsApplication labels;
    ASSERT_FALSE(ShowAndWatch(*labels.form, server.DisplayName()).first.empty());
    connection = fl_display;
    // The first frame is drawn offscreen; a redraw draws into the window itself, which then goes.
    Fl_Window* window = Fl::first_window();
    ASSERT_NE(window, nullptr);
    window->redraw();
    Fl::flush();
    labels.form->Peer()->Hide();
  }
  XSync(connection, False);
  EXPECT_EQ(XErrors(), 0);
  XSetErrorHandler(previous);
}

}  // namespace
}  // namespace fallback_labels
