// A baseline of the start-up measurement: the least a program can do to show the test window's
// content with Xlib and Xft alone. A window of the same size and place in the same grey, the
// white 569 × 329 image, a frame for each button and field, and the same texts in the same faces
// and sizes, all drawn at the first expose; no toolkit at all.
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>

namespace {

struct Text {
  int x;
  int y;  // baseline
  const char* text;
  int face;  // 0: DejaVu Sans 11, 1: DejaVu Sans 9, 2: DejaVu Sans Condensed 9
};

constexpr Text kTexts[] = {
    {37, 306, "Exit", 0},
    {26, 34, "Canvas.Pixels", 0},
    {32, 178, "Scan Lines", 0},
    {12, 95, "0", 0},
    {12, 239, "0", 0},
    {12, 127, "0", 0},
    {12, 271, "0", 0},
    {8, 67, "time", 0},
    {8, 211, "time", 0},
    {64, 123, "ms", 0},
    {64, 267, "ms", 0},
    {39, 337, "\xC2\xA9", 1},
    {45, 337, " 2026 RGB Test", 2},
};

struct Frame {
  int x, y, width, height;
};
constexpr Frame kFrames[] = {{8, 288, 113, 33}, {8, 16, 113, 33}, {8, 160, 113, 33},
                             {8, 80, 73, 21},   {8, 224, 73, 21}, {8, 112, 49, 21},
                             {8, 256, 49, 21}};

}  // namespace

int main() {
  Display* display = XOpenDisplay(std::getenv("DISPLAY"));
  if (display == nullptr) return 1;
  const int screen = DefaultScreen(display);
  Visual* visual = DefaultVisual(display, screen);
  const Colormap colormap = DefaultColormap(display, screen);
  const unsigned long grey = 0xF0F0F0;
  const Window window =
      XCreateSimpleWindow(display, RootWindow(display, screen), 168, 45, 702, 346, 0, 0, grey);
  XStoreName(display, window, "Red-Green-Blue Test");
  XSelectInput(display, window, ExposureMask);
  XMapWindow(display, window);

  XftFont* faces[] = {XftFontOpenName(display, screen, "DejaVu Sans:pixelsize=11"),
                      XftFontOpenName(display, screen, "DejaVu Sans:pixelsize=9"),
                      XftFontOpenName(display, screen, "DejaVu Sans Condensed:pixelsize=9")};
  XftDraw* draw = XftDrawCreate(display, window, visual, colormap);
  XftColor black;
  XRenderColor black_value{0, 0, 0, 0xFFFF};
  XftColorAllocValue(display, visual, colormap, &black_value, &black);
  const GC gc = XCreateGC(display, window, 0, nullptr);

  XEvent event;
  while (true) {
    XNextEvent(display, &event);
    if (event.type != Expose || event.xexpose.count != 0) continue;
    XSetForeground(display, gc, 0xFFFFFF);
    XFillRectangle(display, window, gc, 128, 8, 569, 329);
    XSetForeground(display, gc, 0x7A7A7A);
    for (const Frame& frame : kFrames) {
      XDrawRectangle(display, window, gc, frame.x, frame.y, frame.width - 1, frame.height - 1);
    }
    for (const Text& text : kTexts) {
      XftDrawStringUtf8(draw, &black, faces[text.face], text.x, text.y,
                        reinterpret_cast<const FcChar8*>(text.text),
                        static_cast<int>(std::strlen(text.text)));
    }
    XFlush(display);
  }
}
