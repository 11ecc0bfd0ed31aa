// The private screens of the display benchmarks, and what is shown on them: the test window
// through the real FLTK backend, and plain X windows for the raw limits and peers. Everything
// starts on first use and lives until ShutdownScreens().
//
// The toolkit (and so the test window and its painter) talks to one server over one kind of
// link, chosen once per process (SetToolkitLink): a local socket to a server offering MIT-SHM,
// as a desktop has it; a local socket to a server without it; or TCP to 127.0.0.1, as a remote
// display is reached. Windows on the toolkit's server sit side by side, never overlapping: the
// test window at the left (up to 16 × its designed area), plain windows to the right of it.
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

enum class Link { kLocalSharedMemory, kLocalPlain, kTcp };

// The link of this process's toolkit connection; call before anything opens a display.
// kTcp first moves the process into a network namespace of its own (EnterPrivateNetwork).
void SetToolkitLink(Link link);
Link ToolkitLink() noexcept;
// "shm", "unix" or "tcp", as benchmark names show the link.
const char* LinkName(Link link) noexcept;

// Moves this process, and the servers it starts later, into a network namespace whose only
// interface is loopback, so that a server listening on TCP can be reached from this process and
// from no other machine or process. Throws std::runtime_error when the kernel refuses.
void EnterPrivateNetwork();

// The name of the toolkit's server as the toolkit's link reaches it (":N" or "127.0.0.1:N").
const std::string& ToolkitDisplayName();
// A private server offering MIT-SHM, on a local socket: the raw limits of the local screen.
const std::string& SharedMemoryDisplay();
// A further server for launching whole programs, so nothing else is on its screen.
const std::string& LaunchDisplay();

// The test window made through TApplication with FltkBackend on the toolkit's server, scaled to
// `pixels_per_inch`, shown, with its first frame on screen. Windows made for other densities
// are hidden, so nothing covers this one.
TForm1& ShownWindow(int pixels_per_inch);

// The toolkit's connection; valid after ShownWindow.
Display* ToolkitDisplay();
// The X window of a form made by ShownWindow.
::Window FormWindowId(TForm1& form);

// Where plain windows go on every server: right of the test window at any density.
inline constexpr int kPlainWindowLeft = 3000;

// A mapped, exposed top-level window of the default 24-bit TrueColor visual at
// (kPlainWindowLeft, 0), either on a connection of its own or on one it is given (and does not
// close).
class RawWindow {
 public:
  RawWindow(const std::string& display_name, int width, int height);
  RawWindow(Display* shared_connection, int width, int height);
  ~RawWindow();
  RawWindow(const RawWindow&) = delete;
  RawWindow& operator=(const RawWindow&) = delete;

  Display* display() const noexcept { return display_; }
  ::Window window() const noexcept { return window_; }
  GC gc() const noexcept { return gc_; }
  const XVisualInfo& visual() const noexcept { return visual_; }

 private:
  void Create(int width, int height);

  Display* display_ = nullptr;
  bool own_connection_ = false;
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
