// The image painter against real X servers: shared memory where the server is local and
// offers MIT-SHM, XPutImage where it lacks the extension or is reached over TCP (as a remote
// display is). On every path each table colour must reach the screen exactly.
//
// Xlib comes with the painter's header, after gtest: X.h defines None, a name gtest uses.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/fltk/image_painter.h"
#include "platform/fltk/x_display.h"
#include "tests/support/private_x_server.h"

namespace {

using platform::ColorTable;
using platform::Dib8;
using platform::RGBQUAD;
using platform::fltk::ImagePainter;
using test_support::PrivateXServer;

// Odd, so every row ends in a partial group of four indices, and more rows than one request
// of Xlib's holds, so XPutImage splits the image.
constexpr int kWidth = 571;
constexpr int kHeight = 301;

// 256 distinct colours, and rows that show every index in every column position modulo 4.
std::unique_ptr<Dib8> PatternDib() {
  ColorTable table;
  for (int i = 0; i < 256; ++i) {
    table[i] = RGBQUAD{static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(255 - i),
                       static_cast<std::uint8_t>(i), 0};
  }
  std::unique_ptr<Dib8> dib = Dib8::Create(kWidth, kHeight, table, 0);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) dib->Row(y)[x] = static_cast<std::uint8_t>(x + 3 * y);
  }
  return dib;
}

// A mapped and exposed 24-bit TrueColor window of the pattern's size.
class TestWindow {
 public:
  explicit TestWindow(const std::string& display_name)
      : display_(XOpenDisplay(display_name.c_str())) {
    if (display_ == nullptr) return;
    const int screen = DefaultScreen(display_);
    if (!XMatchVisualInfo(display_, screen, 24, TrueColor, &visual_)) return;
    XSetWindowAttributes attributes{};
    attributes.colormap =
        XCreateColormap(display_, RootWindow(display_, screen), visual_.visual, AllocNone);
    attributes.event_mask = ExposureMask;
    window_ = XCreateWindow(display_, RootWindow(display_, screen), 0, 0, kWidth, kHeight, 0,
                            visual_.depth, InputOutput, visual_.visual,
                            CWColormap | CWEventMask | CWBorderPixel, &attributes);
    gc_ = XCreateGC(display_, window_, 0, nullptr);
    XMapWindow(display_, window_);
    XEvent event;
    XWindowEvent(display_, window_, ExposureMask, &event);
  }
  ~TestWindow() {
    if (display_ == nullptr) return;
    if (window_ != 0) {
      XFreeGC(display_, gc_);
      XDestroyWindow(display_, window_);
    }
    XCloseDisplay(display_);
  }

  bool Ready() const { return window_ != 0; }
  Display* display() const { return display_; }
  Window window() const { return window_; }
  GC gc() const { return gc_; }
  const XVisualInfo& visual() const { return visual_; }

  // How many pixels differ from what `dib` holds, as 0xRRGGBB.
  int Mismatches(const Dib8& dib) const {
    XImage* image = XGetImage(display_, window_, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    if (image == nullptr) return kWidth * kHeight;
    int mismatches = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const RGBQUAD& entry = dib.Table()[dib.Row(y)[x]];
        const unsigned long expected = (static_cast<unsigned long>(entry.rgbRed) << 16) |
                                       (entry.rgbGreen << 8) | entry.rgbBlue;
        if ((XGetPixel(image, x, y) & 0xFFFFFF) != expected) ++mismatches;
      }
    }
    XDestroyImage(image);
    return mismatches;
  }

 private:
  Display* display_;
  Window window_ = 0;
  GC gc_ = nullptr;
  XVisualInfo visual_{};
};

struct Case {
  const char* what;
  std::vector<std::string> server_arguments;
  bool over_tcp;
  ImagePainter::Path expected;
};

TEST(ImagePainter, TakesThePathTheServerAllowsAndShowsEveryColourExactly) {
  const Case kCases[] = {
      {"local server with MIT-SHM", {}, false, ImagePainter::Path::kSharedMemory},
      {"server without MIT-SHM", {"-extension", "MIT-SHM"}, false, ImagePainter::Path::kPutImage},
      // The same machine, but a TCP name could as well be a forwarded remote display.
      {"server reached over TCP", {"-listen", "tcp"}, true, ImagePainter::Path::kPutImage},
  };
  // As the backend does: X errors are counted, not fatal, so the painter can fall back.
  platform::fltk::InstallXErrorHandlers();
  const std::unique_ptr<Dib8> dib = PatternDib();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    PrivateXServer server(c.server_arguments);
    const std::string name = c.over_tcp ? "127.0.0.1" + server.DisplayName() : server.DisplayName();
    TestWindow window(name);
    ASSERT_TRUE(window.Ready()) << "cannot open a 24-bit window on " << name;

    ImagePainter painter(window.display(), window.visual());
    painter.Paint(*dib, window.window(), window.gc(), 0, 0, kWidth, kHeight);
    XSync(window.display(), False);

    EXPECT_EQ(painter.ActivePath(), c.expected);
    EXPECT_EQ(window.Mismatches(*dib), 0);
  }
}

TEST(ImagePainter, PaintsTheNewTableAfterTheTableChanges) {
  platform::fltk::InstallXErrorHandlers();
  PrivateXServer server;
  TestWindow window(server.DisplayName());
  ASSERT_TRUE(window.Ready());
  std::unique_ptr<Dib8> dib = PatternDib();
  ImagePainter painter(window.display(), window.visual());
  painter.Paint(*dib, window.window(), window.gc(), 0, 0, kWidth, kHeight);

  ColorTable grey;
  for (int i = 0; i < 256; ++i) {
    const auto level = static_cast<std::uint8_t>(i);
    grey[i] = RGBQUAD{level, level, level, 0};
  }
  ASSERT_EQ(dib->SetTableEntries(0, grey), 256);
  painter.Paint(*dib, window.window(), window.gc(), 0, 0, kWidth, kHeight);
  XSync(window.display(), False);

  EXPECT_EQ(window.Mismatches(*dib), 0);
}

}  // namespace
