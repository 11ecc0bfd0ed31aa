// A baseline of the start-up measurement: a bare FLTK window with the test window's controls
// at the same places, in the same faces, sizes and scheme (three buttons, four fields, six
// labels and a 569 × 329 white image), and nothing else: no class library, no layout, no colour
// table. It does the display and locale work the program does: the user's character locale
// (LC_CTYPE only), XOpenDisplay, then the toolkit on that connection, which opens the input method
// of that locale (the program opens it just after its first frame). Built with RGB_TOOLKIT_OPEN
// it lets show() open the display the toolkit's ordinary way instead.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Image.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <clocale>
#include <cstdlib>
#include <vector>

int main() {
#ifndef RGB_TOOLKIT_OPEN
  std::setlocale(LC_CTYPE, "");
  Display* display = XOpenDisplay(std::getenv("DISPLAY"));
  if (display == nullptr) return 1;
  fl_open_display(display);
#endif
  Fl::scheme("gtk+");
  Fl::background(240, 240, 240);
  Fl::set_font(FL_FREE_FONT, " DejaVu Sans");
  Fl::set_font(FL_FREE_FONT + 1, " DejaVu Sans Condensed");
  constexpr int kImageWidth = 569;
  constexpr int kImageHeight = 329;
  std::vector<unsigned char> white(kImageWidth * kImageHeight * 3, 0xFF);
  Fl_RGB_Image picture(white.data(), kImageWidth, kImageHeight, 3);

  Fl_Window window(168, 45, 702, 346, "Red-Green-Blue Test");
  Fl_Box image(128, 8, kImageWidth, kImageHeight);
  image.image(picture);
  Fl_Button buttons[] = {{8, 288, 113, 33, "Exit"},
                         {8, 16, 113, 33, "Canvas.Pixels"},
                         {8, 160, 113, 33, "Scan Lines"}};
  for (Fl_Button& button : buttons) {
    button.labelfont(FL_FREE_FONT);
    button.labelsize(11);
  }
  Fl_Input fields[] = {{8, 80, 73, 21}, {8, 224, 73, 21}, {8, 112, 49, 21}, {8, 256, 49, 21}};
  for (Fl_Input& field : fields) {
    field.textfont(FL_FREE_FONT);
    field.textsize(11);
    field.value("0");
  }
  Fl_Box labels[] = {{8, 56, 23, 17, "time"},       {8, 200, 23, 17, "time"},
                     {64, 112, 17, 17, "ms"},       {64, 256, 17, 17, "ms"},
                     {39, 327, 11, 15, "\xC2\xA9"}, {45, 327, 74, 15, " 2026 RGB Test"}};
  for (Fl_Box& label : labels) {
    label.align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE);
    label.labelfont(FL_FREE_FONT);
    label.labelsize(11);
  }
  for (int i = 4; i < 6; ++i) labels[i].labelsize(9);
  labels[5].labelfont(FL_FREE_FONT + 1);
  window.end();
  window.show();
  return Fl::run();
}
