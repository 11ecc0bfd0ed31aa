// The baseline of the start-up measurement: a bare FLTK window with the test window's controls
// at the same places (three buttons, four fields, six labels and a 569 × 329 white image), and
// nothing else: no class library, no layout, no colour table.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Image.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Window.H>

#include <vector>

int main() {
  constexpr int kImageWidth = 569;
  constexpr int kImageHeight = 329;
  std::vector<unsigned char> white(kImageWidth * kImageHeight * 3, 0xFF);
  Fl_RGB_Image picture(white.data(), kImageWidth, kImageHeight, 3);

  Fl_Window window(168, 45, 702, 346, "Red-Green-Blue Test");
  Fl_Box image(128, 8, kImageWidth, kImageHeight);
  image.image(picture);
  Fl_Button exit_button(8, 288, 113, 33, "Exit");
  Fl_Button canvas_button(8, 16, 113, 33, "Canvas.Pixels");
  Fl_Button scan_button(8, 160, 113, 33, "Scan Lines");
  Fl_Input fields[] = {{8, 80, 73, 21}, {8, 224, 73, 21}, {8, 112, 49, 21}, {8, 256, 49, 21}};
  for (Fl_Input& field : fields) field.value("0");
  Fl_Box labels[] = {{8, 56, 23, 17, "time"},       {8, 200, 23, 17, "time"},
                     {64, 112, 17, 17, "ms"},       {64, 256, 17, 17, "ms"},
                     {39, 327, 11, 15, "\xC2\xA9"}, {45, 327, 74, 15, "2026 RGB Test"}};
  for (Fl_Box& label : labels) label.align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE);
  window.end();
  window.show();
  return Fl::run();
}
