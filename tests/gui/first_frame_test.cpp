// A form's window on a real X server, watched from a second connection the way any other client
// (a compositor, a screen reader, a person's eyes) would see it: the first frame that reaches the
// screen is the complete window, not an empty background that fills in as the controls draw.
//
// Xlib comes after gtest: X.h defines None, a name gtest uses.
#include <gtest/gtest.h>
// clang-format off
#include <FL/Fl.H>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
// clang-format on
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/fltk/fltk_backend.h"
#include "platform/forms/application.h"
#include "platform/forms/form.h"
#include "tests/support/private_x_server.h"
#include "tests/support/probe_form.h"
#include "tests/support/scoped_variable.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLeft = 40;
constexpr int kTop = 30;

constexpr std::array kControls = {
    platform::ControlLayout{"Image1", platform::ControlClass::TImage, 120, 8, 200, 120},
    platform::ControlLayout{"Button1", platform::ControlClass::TButton, 8, 8, 100, 30, "Go", 0,
                            nullptr, "Run"},
    platform::ControlLayout{"Edit1", platform::ControlClass::TEdit, 8, 50, 70, 21, "0", 1},
    platform::ControlLayout{"Label1", platform::ControlClass::TStaticText, 8, 80, 40, 17, "time",
                            2},
};

constexpr platform::FormLayout kLayout{.name = "Probe",
                                       .caption = "Probe",
                                       .left = kLeft,
                                       .top = kTop,
                                       .width = 340,
                                       .height = 170,
                                       .font = {"MS Sans Serif", -11},
                                       .pixels_per_inch = 96,
                                       .on_create = "Prepare",
                                       .controls = kControls};

// The probe form at this test's place and size.
class PlacedProbeForm : public test_support::ProbeForm {
 public:
  PlacedProbeForm() : ProbeForm(kLayout) {}
};

// The screen as another client reads it: the form window's area, after each reported change.
class Observer {
 public:
  Observer(const std::string& display_name, int width, int height)
      : display_(XOpenDisplay(display_name.c_str())), width_(width), height_(height) {
    int error_base = 0;
    if (display_ == nullptr || !XDamageQueryExtension(display_, &event_base_, &error_base)) return;
    damage_ = XDamageCreate(display_, DefaultRootWindow(display_), XDamageReportNonEmpty);
    XSync(display_, False);
  }
  ~Observer() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool Ready() const { return damage_ != 0; }

  // Reads the area back if the screen changed since the last call.
  bool Changed(std::vector<std::uint32_t>& area) {
    bool changed = false;
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      changed |= event.type == event_base_ + XDamageNotify;
    }
    if (!changed) return false;
    XDamageSubtract(display_, damage_, 0, 0);
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), kLeft, kTop, width_, height_,
                              AllPlanes, ZPixmap);
    area.assign(static_cast<std::size_t>(width_) * height_, 0);
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        area[static_cast<std::size_t>(y) * width_ + x] = XGetPixel(image, x, y) & 0xFFFFFF;
      }
    }
    XDestroyImage(image);
    return true;
  }

 private:
  Display* display_;
  int width_;
  int height_;
  int event_base_ = 0;
  Damage damage_ = 0;
};

TEST(FormWindow, TheFirstFrameOnScreenIsTheWholeWindow) {
  test_support::PrivateXServer server;
  const test_support::ScopedVariable display("DISPLAY", server.DisplayName().c_str());
  platform::FltkBackend backend;
  platform::TApplication application(backend);
  application.Initialize();
  PlacedProbeForm* form = nullptr;
  application.CreateForm(form);
  Observer observer(server.DisplayName(), form->ClientWidth(), form->ClientHeight());
  ASSERT_TRUE(observer.Ready()) << "no DAMAGE extension on the private server";

  form->Show();
  // Every distinct picture of the window's area that the observer saw, until it stays put.
  std::vector<std::vector<std::uint32_t>> frames;
  std::vector<std::uint32_t> area;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  auto last_change = Clock::now();
  while (Clock::now() < deadline && Clock::now() - last_change < std::chrono::milliseconds(500)) {
    Fl::wait(0.01);
    if (!observer.Changed(area)) continue;
    last_change = Clock::now();
    const bool empty =
        std::all_of(area.begin(), area.end(), [](std::uint32_t p) { return p == 0; });
    if (empty || (!frames.empty() && frames.back() == area)) continue;
    frames.push_back(area);
  }

  ASSERT_FALSE(frames.empty()) << "the window never showed";
  EXPECT_EQ(frames.size(), 1u) << "the window showed " << frames.size() - 1
                               << " incomplete states before the complete one";
  // The last state is the complete window: the image is white, and text was drawn.
  const std::vector<std::uint32_t>& final_frame = frames.back();
  const int width = form->ClientWidth();
  EXPECT_EQ(final_frame[static_cast<std::size_t>(60) * width + 200], 0xFFFFFFu) << "image";
  const int dark_pixels =
      static_cast<int>(std::count_if(final_frame.begin(), final_frame.end(), [](std::uint32_t p) {
        return ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60;
      }));
  EXPECT_GT(dark_pixels, 50) << "no captions";
  form->Close();
}

}  // namespace
