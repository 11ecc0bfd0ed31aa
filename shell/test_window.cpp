/*
 * Describes the window as constant tables and ties them to TForm1 by name. The constructor hands
 * kLayout to TForm, then pairs each control name with a field and each handler name with a method.
 * The tables know handlers only as strings, so the compiler does not notice when a rename is made
 * on one side alone. The handlers pass the image and the result fields on to bench, or end the
 * application.
 */
#include "shell/test_window.h"

#include <array>

#include "bench/fill_benchmarks.h"
#include "bench/indexed_image.h"
#include "platform/forms/application.h"

// Starts as null and is not assigned by TForm1's own code; main hands it to CreateForm.
TForm1* Form1 = nullptr;

namespace {

using platform::ControlClass;
using platform::ControlLayout;
using platform::FontLayout;
using platform::TFontCharset;

// kControls keeps the addresses of this font and the next, so both need static storage to serve in
// a constexpr table.
constexpr FontLayout kSymbolFont{"Symbol", -9, TFontCharset::SYMBOL_CHARSET};
constexpr FontLayout kSmallFont{"Small Fonts", -9, TFontCharset::EASTEUROPE_CHARSET};

// In creation order. Positions are within the client area, at 96 pixels per inch.
constexpr std::array kControls = {
    ControlLayout{"Image1", ControlClass::TImage, 128, 8, 569, 329},
    ControlLayout{"Button6", ControlClass::TButton, 8, 288, 113, 33, "Exit", 0, nullptr, "Finish"},
    ControlLayout{"Button9", ControlClass::TButton, 8, 16, 113, 33, "Canvas.Pixels", 1, nullptr,
                  "PointFillingOfCanvas"},
    ControlLayout{"Button3", ControlClass::TButton, 8, 160, 113, 33, "Scan Lines", 2, nullptr,
                  "FillingOfScanLines"},
    ControlLayout{"EditTimeCanvas", ControlClass::TEdit, 8, 80, 73, 21, "0", 3},
    ControlLayout{"StaticText1", ControlClass::TStaticText, 8, 56, 23, 17, "time", 4},
    ControlLayout{"StaticText2", ControlClass::TStaticText, 8, 200, 23, 17, "time", 5},
    ControlLayout{"EditTimeMatrix", ControlClass::TEdit, 8, 224, 73, 21, "0", 6},
    ControlLayout{"EditCanvasMs", ControlClass::TEdit, 8, 112, 49, 21, "0", 7},
    ControlLayout{"StaticText3", ControlClass::TStaticText, 64, 112, 17, 17, "ms", 8},
    ControlLayout{"EditMatrixMS", ControlClass::TEdit, 8, 256, 49, 21, "0", 9},
    ControlLayout{"StaticText4", ControlClass::TStaticText, 64, 256, 17, 17, "ms", 10},
    // 0xD3 is the copyright sign in the symbol character set. The notice opens with a space: the
    // sign is wider in the installed faces than the six pixels between the two labels.
    ControlLayout{"StaticText25", ControlClass::TStaticText, 39, 327, 11, 15, "\xD3", 11,
                  &kSymbolFont},
    ControlLayout{"StaticText26", ControlClass::TStaticText, 45, 327, 74, 15, " 2026 RGB Test", 12,
                  &kSmallFont},
};

// Check these sizes when moving a control outward: the image reaches 128 + 569 = 697 across, and
// the notice labels reach 327 + 15 = 342 down.
constexpr platform::FormLayout kLayout{
    .name = "Form1",
    .caption = "Red-Green-Blue Test",
    .left = 168,
    .top = 45,
    .width = 710,
    .height = 373,
    .font = {"MS Sans Serif", -11, TFontCharset::DEFAULT_CHARSET},
    .pixels_per_inch = 96,
    .on_create = "InitImage",
    .controls = kControls,
};

}  // namespace

TForm1::TForm1() : TForm(kLayout) {
  // Keep these names letter for letter as in kControls; note the differing case in EditCanvasMs
  // and EditMatrixMS.
  BindField("Image1", Image1);
  BindField("Button6", Button6);
  BindField("Button9", Button9);
  BindField("Button3", Button3);
  BindField("EditTimeCanvas", EditTimeCanvas);
  BindField("StaticText1", StaticText1);
  BindField("StaticText2", StaticText2);
  BindField("EditTimeMatrix", EditTimeMatrix);
  BindField("EditCanvasMs", EditCanvasMs);
  BindField("StaticText3", StaticText3);
  BindField("EditMatrixMS", EditMatrixMS);
  BindField("StaticText4", StaticText4);
  BindField("StaticText25", StaticText25);
  BindField("StaticText26", StaticText26);
  // InitImage is named by kLayout's on_create, the other three by the button entries in kControls.
  BindHandler("InitImage", &TForm1::InitImage);
  BindHandler("PointFillingOfCanvas", &TForm1::PointFillingOfCanvas);
  BindHandler("FillingOfScanLines", &TForm1::FillingOfScanLines);
  BindHandler("Finish", &TForm1::Finish);
}

// Dereferences Image1, so the field has to be set before the form's create event arrives.
void TForm1::InitImage(platform::TObject*) { bench::InitIndexedImage(*Image1); }

// Both result fields are TEdit, so swapping them would still compile: the time field goes first,
// the milliseconds field second.
void TForm1::PointFillingOfCanvas(platform::TObject*) {
  bench::PointFillingOfCanvas(*Image1, *EditTimeCanvas, *EditCanvasMs);
}

void TForm1::FillingOfScanLines(platform::TObject*) {
  bench::FillingOfScanLines(*Image1, *EditTimeMatrix, *EditMatrixMS);
}

void TForm1::Finish(platform::TObject*) { platform::Application->Terminate(); }
