#include "platform/fltk/fltk_backend.h"

#include <X11/Xlib.h>
#include <errno.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cassert>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/fltk/form_window.h"
#include "platform/fltk/message_box.h"
#include "platform/fltk/session.h"
#include "platform/fltk/shortage.h"
#include "platform/forms/application.h"
#include "platform/forms/scaling.h"
#include "platform/system/exception.h"

namespace platform {
namespace {

// Xlib and fontconfig report only that they failed. When this much address space cannot be had
// either, memory is what they lacked.
constexpr std::size_t kConnectionMemory = std::size_t{1} << 20;

// The caller may start the program with any of descriptors 0-2 closed (`rgb-test 2>&-`). The
// next descriptor opened would take that number: the X connection on 2 would then receive
// every warning fontconfig prints, and the program would wait forever for a reply to it. Each
// missing one is opened on /dev/null before anything else is, so only the text is lost.
void OpenMissingStandardStreams() noexcept {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    // Lower descriptors are open by now, so this takes the missing number.
    const int opened = open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != descriptor) {
      dup2(opened, descriptor);
      close(opened);
    }
  }
}

// The toolkit only finds out at its first text that it has no font, and then exits without
// saying so in a way a user can act on; asking fontconfig first lets us say it plainly.
// Fontconfig fails the same way when it cannot open its configuration for want of a descriptor
// or memory, so a failure names the shortage when there is one.
bool AnyFontInstalled() {
  if (FcInit() != FcTrue) return false;
  // The configuration's own set of system fonts, read in place rather than listed in a copy.
  const FcFontSet* fonts = FcConfigGetFonts(nullptr, FcSetSystem);
  return fonts != nullptr && fonts->nfont > 0;
}

// DISPLAY as the message shows it: on one line and short enough to read. Control characters
// would break the line, and the value is the user's, so it is not trusted to be tidy.
std::string ShownDisplayName(std::string_view name) {
  constexpr std::size_t kLongest = 80;
  std::string shown;
  for (const char c : name.substr(0, kLongest)) {
    const auto byte = static_cast<unsigned char>(c);
    shown += byte < 0x20 || byte == 0x7F ? '?' : c;
  }
  if (name.size() > kLongest) shown += "...";
  return shown;
}

// What Xlib prints on the standard error while it opens a connection, kept off the terminal:
// a server that refuses a client says why (a wrong cookie: "Invalid MIT-MAGIC-COOKIE-1 key",
// "Authorization required, but no authorization protocol specified"), and Xlib prints that
// reason as it stands, before it returns nothing.
struct Connection {
  Display* display = nullptr;
  std::string said;
};

Connection OpenDisplayQuietly(const char* name) {
  Connection connection;
  const int saved = dup(STDERR_FILENO);
  const int capture = memfd_create("rgb-test-xlib-stderr", MFD_CLOEXEC);
  if (saved < 0 || capture < 0 || dup2(capture, STDERR_FILENO) < 0) {
    if (saved >= 0) close(saved);
    if (capture >= 0) close(capture);
    connection.display = XOpenDisplay(name);
    return connection;
  }
  connection.display = XOpenDisplay(name);
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  char buffer[512];
  const ssize_t count = pread(capture, buffer, sizeof buffer, 0);
  close(capture);
  if (count > 0) connection.said.assign(buffer, static_cast<std::size_t>(count));
  // The two descriptors of the capture may have been the last the process could open: without
  // a word from the server, the connection is tried again without them.
  if (connection.display == nullptr && connection.said.empty()) {
    connection.display = XOpenDisplay(name);
  }
  return connection;
}

// The first line of what Xlib said, shown as the display name is.
std::string ShownReason(std::string_view said) {
  while (!said.empty() && (said.front() == ' ' || said.front() == '\n')) said.remove_prefix(1);
  said = said.substr(0, said.find_first_of("\r\n"));
  return ShownDisplayName(said);
}

// The screen part of a display name (the digits after the dot that follows the display
// number), or empty when it names none.
std::string_view ScreenPart(std::string_view name) {
  const std::size_t colon = name.rfind(':');
  if (colon == std::string_view::npos) return {};
  const std::size_t dot = name.find('.', colon);
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

std::string ScreensOf(Display* display) {
  const int count = ScreenCount(display);
  return count == 1 ? "only screen 0" : "screens 0 to " + std::to_string(count - 1);
}

// Why `name` named no usable screen: Xlib takes a screen number it cannot read, one out of its
// range included, as some screen, and refuses one the server lacks as if the server could not be
// reached. The server is asked for its screens on a name without the screen part.
std::string MissingScreenReason(std::string_view name, std::string_view screen) {
  const std::string server(name.substr(0, name.size() - screen.size() - 1));
  Connection probe = OpenDisplayQuietly(server.c_str());
  if (probe.display == nullptr) return {};
  std::string reason = "a display is needed to show the window, but DISPLAY \"" +
                       ShownDisplayName(name) + "\" names screen \"" + ShownDisplayName(screen) +
                       "\" and the X server has " + ScreensOf(probe.display);
  XCloseDisplay(probe.display);
  return reason;
}

// Whether the screen Xlib took from the name is one the server has.
bool HasDefaultScreen(Display* display) {
  return DefaultScreen(display) >= 0 && DefaultScreen(display) < ScreenCount(display);
}

}  // namespace

FltkBackend::FltkBackend() { OpenMissingStandardStreams(); }

FltkBackend::~FltkBackend() = default;

void FltkBackend::Open() {
  if (session_) return;
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') {
    // A Wayland session without XWayland sets only WAYLAND_DISPLAY; its user is told what the
    // program is missing there.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland != nullptr && *wayland != '\0') {
      throw Exception(
          "a display is needed to show the window, but DISPLAY is not set: on Wayland the "
          "program needs an X server such as XWayland");
    }
    throw Exception("a display is needed to show the window, but DISPLAY is not set");
  }
  const std::string_view screen = ScreenPart(name);
  Connection connection = OpenDisplayQuietly(name);
  Display* display = connection.display;
  if (display == nullptr) {
    if (!connection.said.empty()) {
      throw Exception("the X server of DISPLAY \"" + ShownDisplayName(name) +
                      "\" refused the connection: " + ShownReason(connection.said));
    }
    const std::string shortage = fltk::ResourceShortage(kConnectionMemory);
    if (!shortage.empty()) {
      throw Exception(shortage + ": the display \"" + ShownDisplayName(name) +
                      "\" cannot be opened");
    }
    if (!screen.empty()) {
      const std::string missing = MissingScreenReason(name, screen);
      if (!missing.empty()) throw Exception(missing);
    }
    throw Exception("a display is needed to show the window, but DISPLAY \"" +
                    ShownDisplayName(name) + "\" cannot be reached");
  }
  // Anything else Xlib said while it connected was not about a refusal: it goes on as it came.
  if (!connection.said.empty()) {
    [[maybe_unused]] const ssize_t written =
        write(STDERR_FILENO, connection.said.data(), connection.said.size());
  }
  if (!HasDefaultScreen(display)) {
    const std::string screens = ScreensOf(display);
    XCloseDisplay(display);
    throw Exception("a display is needed to show the window, but DISPLAY \"" +
                    ShownDisplayName(name) + "\" names screen \"" + ShownDisplayName(screen) +
                    "\" and the X server has " + screens);
  }
  // Without a descriptor for its configuration, fontconfig prints a line of its own that names
  // the file rather than the limit; the limit is named first.
  std::string shortage = fltk::ResourceShortage(0);
  if (shortage.empty() && !AnyFontInstalled()) {
    shortage = fltk::ResourceShortage(kConnectionMemory);
    if (shortage.empty()) {
      XCloseDisplay(display);
      throw Exception("no usable font: fontconfig finds none (install fonts-dejavu-core)");
    }
  }
  if (!shortage.empty()) {
    XCloseDisplay(display);
    throw Exception(shortage + ": the fonts cannot be loaded");
  }
  // A write to a server that has just died would raise SIGPIPE and end the program without a
  // word; ignored, the write fails and the lost connection is reported like any other.
  std::signal(SIGPIPE, SIG_IGN);
  session_ = std::make_unique<fltk::Session>(
      display, Application != nullptr ? Application->Title() : program_invocation_short_name);
}

int FltkBackend::PixelsPerInch() {
  Display* display = session_ ? session_->XDisplay() : nullptr;
  const char* value = display != nullptr ? XGetDefault(display, "Xft", "dpi") : nullptr;
  return ParsePixelsPerInch(value != nullptr ? value : "").value_or(kDefaultPixelsPerInch);
}

std::unique_ptr<FormPeer> FltkBackend::CreateFormPeer(TForm& form) {
  assert(session_);
  return fltk::MakeFormWindow(form, *session_);
}

void FltkBackend::WaitMessage() {
  assert(session_);
  session_->Failures().WaitForEvents();
  session_->Failures().HandOn();
}

int FltkBackend::MessageBox(const TForm* owner, std::string_view text, std::string_view caption,
                            UINT type) {
  assert(session_);
  try {
    return fltk::RunMessageBox(*session_, owner, text, caption, type);
  } catch (const fltk::CannotGoOn&) {
    // The box itself cannot be had (no memory for its fonts): the program cannot go on, and
    // ends at the loop with that one reason, which is why it could not show this message.
    fltk::KeepToolkitFailure();
    return 0;
  }
}

}  // namespace platform
