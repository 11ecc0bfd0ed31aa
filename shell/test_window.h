// The test window: the image, the two benchmark buttons with their result fields, and Exit.
// Its layout and bindings live in test_window.cpp; the work is done in bench/.
#pragma once

#include "platform/forms/form.h"

class TForm1 : public platform::TForm {
 public:
  TForm1();

  platform::TImage* Image1 = nullptr;
  platform::TButton* Button6 = nullptr;
  platform::TButton* Button9 = nullptr;
  platform::TButton* Button3 = nullptr;
  platform::TEdit* EditTimeCanvas = nullptr;
  platform::TStaticText* StaticText1 = nullptr;
  platform::TStaticText* StaticText2 = nullptr;
  platform::TEdit* EditTimeMatrix = nullptr;
  platform::TEdit* EditCanvasMs = nullptr;
  platform::TStaticText* StaticText3 = nullptr;
  platform::TEdit* EditMatrixMS = nullptr;
  platform::TStaticText* StaticText4 = nullptr;
  platform::TStaticText* StaticText25 = nullptr;
  platform::TStaticText* StaticText26 = nullptr;

  void InitImage(platform::TObject* sender);
  void PointFillingOfCanvas(platform::TObject* sender);
  void FillingOfScanLines(platform::TObject* sender);
  void Finish(platform::TObject* sender);
};

extern TForm1* Form1;
