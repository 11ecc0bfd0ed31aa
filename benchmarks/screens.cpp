/*
 * Runs private X servers and keeps one session for the whole process: the servers, the toolkit's
 * connection and one form per density, each made when first asked for. The link must be set before
 * any display name is requested, because the name and the server's arguments are settled then and
 * kept. A form's window reaches the screen through the toolkit, while raw windows talk to Xlib
 * directly on their own or a borrowed connection. Both kinds can be checked by reading pixels back
 * from the server. Shutdown releases everything in order of dependency.
 */
#include "benchmarks/screens.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "benchmarks/suite.h"
#include "platform/fltk/fltk_backend.h"
#include "platform/fltk/form_window.h"
#include "platform/forms/application.h"
#include "tests/support/private_x_server.h"

namespace rgb_benchmarks {
namespace {

using test_support::PrivateXServer;

constexpr auto kShowDeadline = std::chrono::seconds(10);

// Room for the test window at 16 × its designed area (2808 × 1384 from (168, 45)) and, right of
// it, a plain window of the image at that size (2276 × 1316).
const std::vector<std::string> kWideScreen = {"-screen", "0", "5400x1500x24"};

// The real backend at a chosen density, so one toolkit connection can show the window at 0.25 ×
// to 16 × its area. Everything but the density goes to the real backend.
class FixedDensityBackend final : public platform::Backend {
 public:
  FixedDensityBackend(platform::Backend& real, int pixels_per_inch)
      : real_(real), pixels_per_inch_(pixels_per_inch) {}
  void Open() override {}  // the session opened the real backend once
  int PixelsPerInch() override { return pixels_per_inch_; }
  std::unique_ptr<platform::FormPeer> CreateFormPeer(platform::TForm& form) override {
    return real_.CreateFormPeer(form);
  }
  void WaitMessage() override { real_.WaitMessage(); }
  int MessageBox(const platform::TForm* owner, std::string_view text, std::string_view caption,
                 platform::UINT type) override {
    return real_.MessageBox(owner, text, caption, type);
  }

 private:
  platform::Backend& real_;
  int pixels_per_inch_;
};

// The application holds on to the backend it was built with, so the backend is declared first and
// destroyed last.
struct ShownForm {
  std::unique_ptr<FixedDensityBackend> backend;
  std::unique_ptr<platform::TApplication> application;
  TForm1* form = nullptr;
};

struct Session {
  Link link = Link::kLocalSharedMemory;
  std::unique_ptr<PrivateXServer> toolkit_server;
  std::unique_ptr<PrivateXServer> shared_memory_server;
  std::unique_ptr<PrivateXServer> launch_server;
  std::string toolkit_display_name;
  std::unique_ptr<platform::FltkBackend> toolkit;
  std::map<int, ShownForm> forms;
};

Session& TheSession() {
  static Session session;
  return session;
}

// The arguments count only on the call that starts the server; later calls get the running
// server's name whatever they pass.
const std::string& ServerName(std::unique_ptr<PrivateXServer>& server,
                              const std::vector<std::string>& arguments) {
  if (!server) server = std::make_unique<PrivateXServer>(arguments);
  return server->DisplayName();
}

platform::Backend& Toolkit() {
  Session& session = TheSession();
  if (!session.toolkit) {
    // Must come before Open(), which connects to the display named here; the 1 replaces a DISPLAY
    // inherited from the user's session.
    setenv("DISPLAY", ToolkitDisplayName().c_str(), 1);
    session.toolkit = std::make_unique<platform::FltkBackend>();
    session.toolkit->Open();
  }
  return *session.toolkit;
}

void WriteFile(const char* path, const std::string& text) {
  // The file must exist already, and the text goes out in a single write, because the kernel
  // accepts an id map only once and whole. A short write therefore counts as a failure.
  const int fd = open(path, O_WRONLY);
  const bool written =
      fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (fd >= 0) close(fd);
  if (!written) throw std::runtime_error(std::string("cannot write ") + path);
}

}  // namespace

void SetToolkitLink(Link link) {
  // Servers are child processes and inherit the network namespace, so it has to be entered before
  // the first one starts.
  if (link == Link::kTcp) EnterPrivateNetwork();
  TheSession().link = link;
}

Link ToolkitLink() noexcept { return TheSession().link; }

const char* LinkName(Link link) noexcept {
  switch (link) {
    case Link::kLocalSharedMemory:
      return "shm";
    case Link::kLocalPlain:
      return "unix";
    case Link::kTcp:
      return "tcp";
  }
  return "?";
}

void EnterPrivateNetwork() {
  // Read before unshare: inside a new user namespace without a map, getuid() and getgid() return
  // the overflow id instead of the real one.
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  if (unshare(CLONE_NEWNET) != 0) {
    // Without the right to make one, a user namespace of our own grants it.
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
      throw std::runtime_error(std::string("cannot make a private network namespace: ") +
                               std::strerror(errno));
    }
    // An unprivileged process may write gid_map only after setgroups is denied, so this line comes
    // first. For uid 1000 the next one writes "0 1000 1": id 0 inside stands for 1000 outside, for
    // a range of one id.
    WriteFile("/proc/self/setgroups", "deny");
    WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
    WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
  }
  // A new namespace has loopback only, and down.
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  // The current flags are fetched first so that setting IFF_UP keeps the others. The && chain
  // stops at the first failing step.
  const bool up = fd >= 0 && ioctl(fd, SIOCGIFFLAGS, &request) == 0 &&
                  (request.ifr_flags |= IFF_UP, ioctl(fd, SIOCSIFFLAGS, &request) == 0);
  if (fd >= 0) close(fd);
  if (!up) throw std::runtime_error("cannot bring up loopback in the private network namespace");
}

const std::string& ToolkitDisplayName() {
  Session& session = TheSession();
  if (session.toolkit_display_name.empty()) {
    std::vector<std::string> arguments = kWideScreen;
    if (session.link == Link::kLocalPlain) {
      // This switches the shared memory extension off in the server, so images have to travel over
      // the socket.
      arguments.insert(arguments.end(), {"-extension", "MIT-SHM"});
    } else if (session.link == Link::kTcp) {
      // Only ever inside the private network namespace (SetToolkitLink).
      arguments.insert(arguments.end(), {"-listen", "tcp"});
    }
    const std::string& local = ServerName(session.toolkit_server, arguments);
    session.toolkit_display_name = session.link == Link::kTcp ? "127.0.0.1" + local : local;
  }
  return session.toolkit_display_name;
}

const std::string& SharedMemoryDisplay() {
  Session& session = TheSession();
  // With a shared memory link one server does for both; otherwise a second one of the same screen
  // size starts with the extension left on.
  if (session.link == Link::kLocalSharedMemory) return ToolkitDisplayName();
  return ServerName(session.shared_memory_server, kWideScreen);
}

const std::string& LaunchDisplay() { return ServerName(TheSession().launch_server, {}); }

// Null until the toolkit has been opened, which the first ShownWindow call does.
Display* ToolkitDisplay() { return fl_display; }

::Window FormWindowId(TForm1& form) { return fl_xid(platform::fltk::WindowOf(form)); }

TForm1& ShownWindow(int pixels_per_inch) {
  Session& session = TheSession();
  auto found = session.forms.find(pixels_per_inch);
  if (found == session.forms.end()) {
    ShownForm shown;
    shown.backend = std::make_unique<FixedDensityBackend>(Toolkit(), pixels_per_inch);
    shown.application = std::make_unique<platform::TApplication>(*shown.backend);
    shown.application->CreateForm(shown.form);
    // Moving the entry into the map moves only the pointers, so the application's reference to its
    // backend stays valid.
    found = session.forms.emplace(pixels_per_inch, std::move(shown)).first;
  }
  TForm1& form = *found->second.form;
  // The windows would overlap, and the content of a covered window cannot be read back reliably,
  // so one density is on screen at a time.
  for (auto& [density, other] : session.forms) {
    if (density != pixels_per_inch) other.form->Peer()->Hide();
  }
  Fl_Window* window = platform::fltk::WindowOf(form);
  if (window->shown() && window->visible()) return form;

  // Show it and let the toolkit handle map and expose until the first frame is on screen: the
  // image's bottom-right pixel shows the bitmap's colour there.
  form.Show();
  const platform::Dib8& dib = form.Image1->Picture()->Graphic()->Surface();
  const int x = dib.Width() - 1;
  const int y = dib.Height() - 1;
  const std::uint32_t expected = EntryRgb(dib.Table()[dib.Row(y)[x]]);
  const auto deadline = std::chrono::steady_clock::now() + kShowDeadline;
  while (std::chrono::steady_clock::now() < deadline) {
    Fl::wait(0.01);
    // Remaining damage means the toolkit still has drawing to do, so a pixel read now would prove
    // nothing.
    if (!window->shown() || !window->visible() || window->damage() != 0) continue;
    XSync(fl_display, False);
    if (ScreenPixel(fl_display, fl_xid(window), form.Image1->Left() + x, form.Image1->Top() + y) ==
        expected) {
      return form;
    }
  }
  throw std::runtime_error("the test window did not show its first frame");
}

RawWindow::RawWindow(const std::string& display_name, int width, int height)
    : display_(XOpenDisplay(display_name.c_str())), own_connection_(true) {
  if (display_ == nullptr) throw std::runtime_error("cannot open " + display_name);
  Create(width, height);
}

// The connection is borrowed and must stay open until the destructor has run.
RawWindow::RawWindow(Display* shared_connection, int width, int height)
    : display_(shared_connection) {
  Create(width, height);
}

void RawWindow::Create(int width, int height) {
  const int screen = DefaultScreen(display_);
  if (!XMatchVisualInfo(display_, screen, 24, TrueColor, &visual_)) {
    throw std::runtime_error("no 24-bit TrueColor visual");
  }
  // A visual other than the root's needs its own colormap and border pixel; inheriting them from
  // the parent would end in a BadMatch error.
  XSetWindowAttributes attributes{};
  attributes.colormap =
      XCreateColormap(display_, RootWindow(display_, screen), visual_.visual, AllocNone);
  attributes.event_mask = ExposureMask;
  attributes.border_pixel = 0;
  window_ = XCreateWindow(display_, RootWindow(display_, screen), kPlainWindowLeft, 0, width,
                          height, 0, visual_.depth, InputOutput, visual_.visual,
                          CWColormap | CWEventMask | CWBorderPixel, &attributes);
  gc_ = XCreateGC(display_, window_, 0, nullptr);
  XMapWindow(display_, window_);
  XEvent event;
  // Blocks until the window is exposed, since drawing before that would be lost. The event mask
  // was set at creation, so the event cannot be missed, and events for other windows stay queued
  // for the toolkit.
  XWindowEvent(display_, window_, ExposureMask, &event);
  XSync(display_, False);
}

RawWindow::~RawWindow() {
  if (display_ == nullptr) return;
  XFreeGC(display_, gc_);
  XDestroyWindow(display_, window_);
  if (own_connection_) {
    XCloseDisplay(display_);
  } else {
    // A borrowed connection stays open, so wait here until the server has really removed the
    // window.
    XSync(display_, False);
  }
}

// Gives the pixel layout 0xRRGGBB: red 0, green 204, blue 0 becomes 0x00CC00.
std::uint32_t EntryRgb(const platform::RGBQUAD& entry) noexcept {
  return (std::uint32_t{entry.rgbRed} << 16) | (std::uint32_t{entry.rgbGreen} << 8) | entry.rgbBlue;
}

std::uint32_t ScreenPixel(Display* display, Drawable drawable, int x, int y) {
  XImage* image = XGetImage(display, drawable, x, y, 1, 1, AllPlanes, ZPixmap);
  // Real pixels are masked to 24 bits, so this value never equals a colour and a failed read
  // compares as wrong.
  if (image == nullptr) return 0xFFFFFFFF;
  const std::uint32_t pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
  XDestroyImage(image);
  return pixel;
}

// Fetches the area once and compares it locally, stopping at the first difference. Width and
// height must not exceed the bitmap's, whose rows are indexed without a check.
bool ScreenShows(Display* display, Drawable drawable, int x, int y, const platform::Dib8& dib,
                 int width, int height) {
  XImage* image = XGetImage(display, drawable, x, y, width, height, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  bool same = true;
  for (int row = 0; row < height && same; ++row) {
    for (int column = 0; column < width && same; ++column) {
      same =
          (XGetPixel(image, column, row) & 0xFFFFFF) == EntryRgb(dib.Table()[dib.Row(row)[column]]);
    }
  }
  XDestroyImage(image);
  return same;
}

void ShutdownScreens() noexcept {
  Session& session = TheSession();
  // Windows before the backend, the backend (its shared segment) before the connection, the
  // connection before the servers.
  session.forms.clear();
  // Without an opened toolkit there is no connection to close. The display name is kept, so no
  // screen may be requested after shutdown.
  if (session.toolkit) {
    session.toolkit.reset();
    fl_close_display();
  }
  session.launch_server.reset();
  session.shared_memory_server.reset();
  session.toolkit_server.reset();
}

}  // namespace rgb_benchmarks
