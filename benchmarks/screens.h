// The private screens of the display benchmarks, and what is shown on them: the test window
// through the real FLTK backend, and plain X windows for the raw limits and peers. Everything
// starts on first use and lives until ShutdownScreens().
//
// X11 and FLTK headers are fine here: benchmarks measure the program against the bare toolkit
// and the bare X requests, which only these headers reach.
#pragma once

#include <cstdint>
#include <string>

#include "benchmarks/x11.h"
#include "platform/raster/dib.h"
#include "shell/test_window.h"

namespace rgb_benchmarks {

// A private server offering MIT-SHM, as a local display does.
const std::string& SharedMemoryDisplay();
// A private server without MIT-SHM, as a remote display is.
const std::string& PlainDisplay();
// A third server for launching whole programs, so nothing else is on its screen.
const std::string& LaunchDisplay();

// The test window made through TApplication with FltkBackend on the shared-memory screen,
// scaled to `pixels_per_inch`, shown, with its first frame on screen. Windows made for other
// densities are hidden, so nothing covers this one.
TForm1& ShownWindow(int pixels_per_inch);

// The toolkit's connection (to the shared-memory screen); valid after ShownWindow.
Display* ToolkitDisplay();
// The X window of a form made by ShownWindow.
::Window FormWindowId(TForm1& form);

// A mapped, exposed top-level window on its own connection, placed below where the test window
// shows at any density, so neither covers the other.
class RawWindow {
 public:
  RawWindow(const std::string& display_name, int width, int height);
  ~RawWindow();
  RawWindow(const RawWindow&) = delete;
  RawWindow& operator=(const RawWindow&) = delete;

  Display* display() const noexcept { return display_; }
  ::Window window() const noexcept { return window_; }
  GC gc() const noexcept { return gc_; }
  const XVisualInfo& visual() const noexcept { return visual_; }

 private:
  Display* display_ = nullptr;
  ::Window window_ = 0;
  GC gc_ = nullptr;
  XVisualInfo visual_{};
};

// The 0x00RRGGBB value the screen holds at (x, y) of `drawable` (a 24-bit TrueColor window).
std::uint32_t ScreenPixel(Display* display, Drawable drawable, int x, int y);

// True when the width × height area of `drawable` at (x, y) shows `dib`'s colours exactly.
bool ScreenShows(Display* display, Drawable drawable, int x, int y, const platform::Dib8& dib,
                 int width, int height);

// The 0x00RRGGBB value of a table entry.
std::uint32_t EntryRgb(const platform::RGBQUAD& entry) noexcept;

}  // namespace rgb_benchmarks
