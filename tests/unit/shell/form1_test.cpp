/*
 * Builds the program's main form on a NullBackend, without a display, and checks it from opening
 * to exit. Create makes a HeadlessWindow, whose start-up sets the global Form1; the tests then
 * reach the controls through Form1, and the messages, repaints and invalidations through the
 * backend. Create therefore has to run before either is used, and because Form1 is a single
 * global, one window exists at a time. Expected geometry comes from kDesignedControls and expected
 * class, text and tab order from kRoles, paired by position.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/color_table.h"
#include "platform/forms/application.h"
#include "platform/forms/null_backend.h"
#include "platform/raster/halftone.h"
#include "shell/test_window.h"
#include "tests/support/designed_layout.h"
#include "tests/unit/support/benchmark_image.h"
#include "tests/unit/support/table_write_fault.h"

namespace {

using platform::ControlClass;
using platform::NullBackend;
using platform::TApplication;
using test_support::DesignedControl;
using test_support::kDesignedControls;
using test_support::kFormPosition;
using test_support::kMainTitle;

// What the designed layout (positions and sizes, shared with the suites on a display) leaves
// out: each control's class, text and tab order, in the same creation order.
struct DesignedRole {
  ControlClass control_class;
  std::string_view text;  // empty: not checked here
  // -1 for the image, which stands outside the numbering; the other controls run from 0 to 12 in
  // creation order.
  int tab_order;
};
constexpr DesignedRole kRoles[] = {
    {ControlClass::TImage, "", -1},
    {ControlClass::TButton, "Exit", 0},
    {ControlClass::TButton, "Canvas.Pixels", 1},
    {ControlClass::TButton, "Scan Lines", 2},
    {ControlClass::TEdit, "0", 3},
    {ControlClass::TStaticText, "time", 4},
    {ControlClass::TStaticText, "time", 5},
    {ControlClass::TEdit, "0", 6},
    {ControlClass::TEdit, "0", 7},
    {ControlClass::TStaticText, "ms", 8},
    {ControlClass::TEdit, "0", 9},
    {ControlClass::TStaticText, "ms", 10},
    {ControlClass::TStaticText, "", 11},
    {ControlClass::TStaticText, "", 12},
};
// The layout test walks both arrays with one index, so a control added to just one of them has to
// stop the build.
static_assert(std::size(kRoles) == test_support::kDesignedControls.size());

// The text sits in the derived control types, under Caption or Text, so the class tag chooses the
// cast. An image has no text and gives an empty string.
std::string TextOf(const platform::TControl& control) {
  switch (control.Class()) {
    case ControlClass::TButton:
      return platform::ControlAs<platform::TButton>(control).Caption();
    case ControlClass::TEdit:
      return platform::ControlAs<platform::TEdit>(control).Text();
    case ControlClass::TStaticText:
      return platform::ControlAs<platform::TStaticText>(control).Caption();
    case ControlClass::TImage:
      break;
  }
  return "";
}

using test_support::AllPixelsAre;
using test_support::BenchmarkTable;
using test_support::ColorTableWriteFault;

// Form1 built headless, as the program's start does, on a screen of the given density; gone
// again, with the quit message it may have posted, when this goes.
class HeadlessWindow {
 public:
  explicit HeadlessWindow(int pixels_per_inch)
      : backend_(std::make_unique<NullBackend>(pixels_per_inch)),
        app_(std::make_unique<TApplication>(*backend_)) {
    app_->Initialize();
    app_->CreateForm(Form1);
  }
  // Form1 is a plain global that would dangle once the application is gone, and the quit message
  // is kept outside both objects, so each is cleared by hand. Otherwise the next test would start
  // with them.
  ~HeadlessWindow() {
    app_.reset();
    Form1 = nullptr;
    platform::ClearQuitMessage();
  }
  HeadlessWindow(const HeadlessWindow&) = delete;
  HeadlessWindow& operator=(const HeadlessWindow&) = delete;

  NullBackend& Backend() { return *backend_; }
  TApplication& App() { return *app_; }

 private:
  // Declared before app_, so that it is built first and destroyed last: the application is
  // constructed on a reference to this backend.
  std::unique_ptr<NullBackend> backend_;
  std::unique_ptr<TApplication> app_;
};

class TestWindow : public ::testing::Test {
 protected:
  // Nothing is built until a test calls this, which lets it choose a density or arrange a fault
  // first. The default of 96 is the density of the design, where its numbers hold unscaled.
  void Create(int pixels_per_inch = 96) {
    window_.emplace(pixels_per_inch);
    ASSERT_NE(Form1, nullptr);
  }

  const std::vector<NullBackend::ShownMessage>& Messages() { return window_->Backend().Messages(); }

  std::optional<HeadlessWindow> window_;
};

TEST_F(TestWindow, ControlsMatchTheDesignAt96PixelsPerInch) {
  Create();
  EXPECT_EQ(Form1->Caption(), kMainTitle);
  EXPECT_EQ(Form1->Left(), kFormPosition.x);
  EXPECT_EQ(Form1->Top(), kFormPosition.y);
  EXPECT_EQ(Form1->Font().name, "MS Sans Serif");
  EXPECT_EQ(Form1->Font().height, -11);
  EXPECT_EQ(window_->App().MainForm(), Form1);

  ASSERT_EQ(Form1->Controls().size(), kDesignedControls.size());
  for (std::size_t i = 0; i < kDesignedControls.size(); ++i) {
    const DesignedControl& design = kDesignedControls[i];
    const DesignedRole& role = kRoles[i];
    const platform::TControl& control = *Form1->Controls()[i];
    SCOPED_TRACE(design.name);
    EXPECT_EQ(control.Name(), design.name) << "creation order";
    EXPECT_EQ(control.Class(), role.control_class);
    EXPECT_EQ(control.Left(), design.area.x);
    EXPECT_EQ(control.Top(), design.area.y);
    EXPECT_EQ(control.Width(), design.area.width);
    EXPECT_EQ(control.Height(), design.area.height);
    EXPECT_EQ(control.TabOrder(), role.tab_order);
    if (!role.text.empty()) {
      EXPECT_EQ(TextOf(control), role.text);
    }
    EXPECT_NE(control.Peer(), nullptr);
  }

  // The author notice: one symbol character, and a short line in the small face.
  EXPECT_EQ(Form1->StaticText25->Caption().size(), 1u);
  EXPECT_EQ(Form1->StaticText25->Font().charset, platform::TFontCharset::SYMBOL_CHARSET);
  EXPECT_EQ(Form1->StaticText25->Font().height, -9);
  EXPECT_FALSE(Form1->StaticText26->Caption().empty());
  EXPECT_EQ(Form1->StaticText26->Font().name, "Small Fonts");
  EXPECT_EQ(Form1->StaticText26->Font().charset, platform::TFontCharset::EASTEUROPE_CHARSET);
}

// The order of the round is the design's tab order numbers (checked above); the Tab key itself
// is checked on the real program (tests/e2e). Here: which controls are in the round at all.
TEST_F(TestWindow, OnlyTheButtonsAndEditFieldsTakeTheFocus) {
  Create();
  std::vector<std::string> stops;
  for (const platform::TControl* control : Form1->Controls()) {
    if (control->TabStop()) stops.push_back(control->Name());
  }
  // The names follow creation order, as Controls() does. Static texts have tab order numbers too
  // (4, 5, 8 and 10 to 12), yet must not appear here.
  EXPECT_EQ(stops, (std::vector<std::string>{"Button6", "Button9", "Button3", "EditTimeCanvas",
                                             "EditTimeMatrix", "EditCanvasMs", "EditMatrixMS"}));
}

TEST_F(TestWindow, ImageStartsWithAWhite8BitBitmapCarryingTheBenchmarkTable) {
  Create();
  platform::TBitmap* bitmap = Form1->Image1->Picture()->Graphic();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->Width(), test_support::kImage.area.width);
  EXPECT_EQ(bitmap->Height(), test_support::kImage.area.height);
  EXPECT_EQ(bitmap->PixelFormat(), platform::TPixelFormat::pf8bit);

  platform::ColorTable read{};
  // Reads the table back through the canvas handle, so the check covers what a drawing call on
  // that handle would use. The result is the number of entries copied; fewer than 256 would leave
  // zeroed entries in the array.
  ASSERT_EQ(platform::GetDIBColorTable(bitmap->Canvas()->Handle(), 0, 256, read.data()), 256u);
  const platform::ColorTable expected = BenchmarkTable();
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read[i], expected[i]);
  }
  EXPECT_TRUE(AllPixelsAre(*bitmap, bench::kWhiteIndex));
  // The bottom right pixel of the 569 by 329 image, read as a colour through the canvas and not as
  // a table index.
  EXPECT_EQ(Form1->Image1->Canvas()->Pixels(568, 328), platform::clWhite);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(TestWindow, LayoutAndImageScaleWithTheScreenDensity) {
  Create(144);
  EXPECT_EQ(Form1->PixelsPerInch(), 144);
  platform::TImage* image = Form1->Image1;
  EXPECT_EQ(image->Left(), 192);
  EXPECT_EQ(image->Top(), 12);
  EXPECT_EQ(image->Width(), 854);   // 853.5 rounded away from zero
  EXPECT_EQ(image->Height(), 494);  // 493.5
  EXPECT_EQ(Form1->Button9->Width(), 170);
  // -11 * 144 / 96 is -16.5, which rounds away from zero to -17.
  EXPECT_EQ(Form1->Font().height, -17);

  platform::TBitmap* bitmap = image->Picture()->Graphic();
  ASSERT_NE(bitmap, nullptr);
  // The bitmap has to follow the scaled control; at the design size it would cover just part of
  // the image.
  EXPECT_EQ(bitmap->Width(), 854);
  EXPECT_EQ(bitmap->Height(), 494);
  EXPECT_TRUE(AllPixelsAre(*bitmap, bench::kWhiteIndex));

  // Rounding can move an edge by a pixel, so this makes sure no control ends up cut off by the
  // client area.
  for (const platform::TControl* control : Form1->Controls()) {
    SCOPED_TRACE(control->Name());
    EXPECT_LE(control->Left() + control->Width(), Form1->ClientWidth());
    EXPECT_LE(control->Top() + control->Height(), Form1->ClientHeight());
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(TestWindow, AFailedTableWriteIsShownOnceAndTheWindowStillOpens) {
  struct Case {
    platform::DWORD code;
    std::string_view shown;
  };
  // A real code is shown with its number and system text. Code 0 names no error, so the general
  // sentence takes its place.
  constexpr Case kCases[] = {
      {platform::ERROR_INVALID_HANDLE, "Win32 Error.  Code: 6.\nThe handle is invalid."},
      {0, "A Win32 API function failed."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    {
      // The fault is scoped to this block: it is in force while the form is created and gone
      // before the checks below touch the image.
      const ColorTableWriteFault fault(c.code);
      Create();
    }

    ASSERT_EQ(Messages().size(), 1u);
    const NullBackend::ShownMessage& shown = Messages()[0];
    EXPECT_EQ(shown.text, c.shown);
    EXPECT_EQ(shown.caption, window_->App().Title());
    // The type can carry other flags beside the icon, so the icon bits are masked out before
    // comparing.
    EXPECT_EQ(shown.type & platform::MB_ICONERROR, platform::MB_ICONERROR);
    EXPECT_EQ(shown.owner, Form1);

    EXPECT_NE(Form1->Peer(), nullptr) << "the window is made all the same";
    EXPECT_EQ(Form1->Controls().size(), kDesignedControls.size());
    platform::TBitmap* bitmap = Form1->Image1->Picture()->Graphic();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Width(), test_support::kImage.area.width);
    EXPECT_EQ(bitmap->Height(), test_support::kImage.area.height);
    // With the benchmark table refused, the bitmap keeps the halftone one. The index used for
    // white must be white there as well, or the image would open in another colour; the canvas
    // read below confirms it.
    EXPECT_EQ(bitmap->Surface().Table(), platform::HalftoneColorTable());
    EXPECT_TRUE(AllPixelsAre(*bitmap, bench::kWhiteIndex));
    EXPECT_EQ(Form1->Image1->Canvas()->Pixels(0, 0), platform::clWhite);
    // Each case needs a new window, because the table is written during creation, and a new
    // backend, because the message count starts from none.
    window_.reset();
  }
}

// The buttons are found by their names in the layout, as the window shows them; what a click
// does tells whether the form's handlers reach the controls the layout made.
platform::TButton& ButtonNamed(std::string_view name) {
  platform::TControl* control = Form1->FindControl(name);
  EXPECT_NE(control, nullptr) << name;
  return platform::ControlAs<platform::TButton>(*control);
}

std::string FieldText(std::string_view name) {
  return platform::ControlAs<platform::TEdit>(*Form1->FindControl(name)).Text();
}

TEST_F(TestWindow, EachFillButtonFillsTheImageAndShowsItsTimeInItsOwnFieldsOnly) {
  struct Case {
    std::string_view button;
    std::string_view time_field;
    std::string_view ms_field;
    std::string_view other_time_field;
    std::string_view other_ms_field;
  };
  constexpr Case kCases[] = {
      {"Button9", "EditTimeCanvas", "EditCanvasMs", "EditTimeMatrix", "EditMatrixMS"},
      {"Button3", "EditTimeMatrix", "EditMatrixMS", "EditTimeCanvas", "EditCanvasMs"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.button);
    Create();
    // Opening the window may already have caused repaints, so the click is measured against this
    // count.
    const int repaints = window_->Backend().Repaints();

    ButtonNamed(c.button).Click();

    auto& image =
        platform::ControlAs<platform::TImage>(*Form1->FindControl(test_support::kImage.name));
    platform::TBitmap* bitmap = image.Picture()->Graphic();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(AllPixelsAre(*bitmap, bench::kBlueIndex)) << "the last of the three passes";
    EXPECT_EQ(window_->Backend().Repaints(), repaints + 3) << "one repaint after each pass";
    // The time reads as a clock under a zero hour; the fields start at "0".
    EXPECT_TRUE(FieldText(c.time_field).starts_with("00")) << FieldText(c.time_field);
    const std::string ms = FieldText(c.ms_field);
    // The duration differs from run to run, so only its form is checked: at least one character,
    // and digits throughout.
    EXPECT_TRUE(!ms.empty() && ms.find_first_not_of("0123456789") == std::string::npos) << ms;
    // Still the starting text, which shows that the handler wrote to its own pair of fields and
    // left the other pair alone.
    EXPECT_EQ(FieldText(c.other_time_field), "0");
    EXPECT_EQ(FieldText(c.other_ms_field), "0");
    EXPECT_TRUE(Messages().empty());
    window_.reset();
  }
}

TEST_F(TestWindow, ExitEndsTheProgram) {
  Create();
  // Starts from a clean state, so that a quit message found below can only come from the click.
  platform::ClearQuitMessage();

  ButtonNamed("Button6").Click();

  EXPECT_TRUE(platform::QuitMessagePosted());
  EXPECT_EQ(platform::QuitExitCode(), 0);
  EXPECT_TRUE(window_->App().Terminated());
  EXPECT_TRUE(Messages().empty());
}

TEST_F(TestWindow, ChangesAfterOpeningInvalidateTheImage) {
  Create();
  const int invalidations = window_->Backend().Invalidations();

  Form1->Image1->Canvas()->SetPixels(0, 0, platform::clRed);
  Form1->Image1->Canvas()->SetPixels(1, 0, platform::clRed);

  // Two writes give one invalidation: the first reports the change, and the second adds nothing
  // while that report waits for a paint, which does not happen here.
  EXPECT_EQ(window_->Backend().Invalidations(), invalidations + 1);
}

}  // namespace
