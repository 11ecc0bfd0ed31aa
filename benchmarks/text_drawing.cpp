// Text drawing through the display's drawing driver: the program's, which draws characters the
// face lacks from fallback faces, against the toolkit's own Xlib/Xft driver, on the same window
// in the same face. ASCII text, what the program's fields and labels hold, must cost the same;
// mixed text (a CJK word among ASCII) is shown for what the fallback costs.
//
// Each iteration draws the text kDraws times into the shown test window, then waits for the
// server (XSync), so the server's rendering is counted too; widths are measured alone.
#include <FL/Fl.H>
#include <FL/Fl_Device.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <string>

#include "benchmarks/screens.h"
#include "benchmarks/suite.h"

namespace rgb_benchmarks {
namespace {

constexpr int kDraws = 64;
constexpr int kFaceSize = 11;

constexpr char kAscii[] = "Canvas.Pixels 00:00:05 1234 ms";
constexpr char kMixed[] = "Canvas.Pixels \xE6\x99\x82\xE9\x96\x93 00:00:05 ms";

enum class Driver { kToolkit, kProgram };

// Makes `driver` the display's drawing driver while alive, and the program's again after.
class DriverInUse {
 public:
  explicit DriverInUse(Driver driver) : device_(Fl_Display_Device::display_device()) {
    program_ = device_->driver();
    if (driver == Driver::kToolkit) {
      device_->driver(&toolkit_);
      device_->set_current();
    }
  }
  ~DriverInUse() {
    device_->driver(program_);
    device_->set_current();
  }
  DriverInUse(const DriverInUse&) = delete;
  DriverInUse& operator=(const DriverInUse&) = delete;

 private:
  Fl_Display_Device* device_;
  Fl_Graphics_Driver* program_ = nullptr;
  Fl_Xlib_Graphics_Driver toolkit_;
};

Fl_Window& TestWindow() {
  TForm1& form = ShownWindow(kDesignDensity);
  Fl_Window* window = fl_find(FormWindowId(form));
  if (window == nullptr) throw std::runtime_error("the test window is not the toolkit's");
  return *window;
}

void Draw(benchmark::State& state, Driver driver, const char* text) {
  Fl_Window& window = TestWindow();
  const DriverInUse in_use(driver);
  window.make_current();
  fl_font(FL_HELVETICA, kFaceSize);
  fl_color(FL_BLACK);
  for (auto _ : state) {
    for (int i = 0; i < kDraws; ++i) fl_draw(text, 140, 20);
    XSync(ToolkitDisplay(), False);
  }
  state.SetItemsProcessed(state.iterations() * kDraws);
  window.redraw();
  Fl::flush();
}

void Width(benchmark::State& state, Driver driver, const char* text) {
  TestWindow();
  const DriverInUse in_use(driver);
  fl_font(FL_HELVETICA, kFaceSize);
  double total = 0;
  for (auto _ : state) {
    total += fl_width(text);
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

void RegisterTextDrawingBenchmarks() {
  struct Row {
    const char* name;
    Driver driver;
    const char* text;
  };
  static constexpr Row kRows[] = {
      {"ascii/toolkit", Driver::kToolkit, kAscii},
      {"ascii/program", Driver::kProgram, kAscii},
      {"mixed/toolkit", Driver::kToolkit, kMixed},
      {"mixed/program", Driver::kProgram, kMixed},
  };
  for (const Row& row : kRows) {
    RegisterScreen(std::string("screen/text/draw/") + row.name, [row](benchmark::State& state) {
      Draw(state, row.driver, row.text);
    })->UseRealTime();
    RegisterScreen(std::string("screen/text/width/") + row.name,
                   [row](benchmark::State& state) { Width(state, row.driver, row.text); });
  }
}

}  // namespace rgb_benchmarks
