#include "platform/fltk/fltk_backend.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <errno.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/fltk/accessibility/accessibility_loader.h"
#include "platform/fltk/destroy_watch.h"
#include "platform/fltk/fallback_text.h"
#include "platform/fltk/form_window.h"
#include "platform/fltk/image_painter.h"
#include "platform/fltk/input_method.h"
#include "platform/fltk/message_box.h"
#include "platform/fltk/paste_guard.h"
#include "platform/fltk/shortage.h"
#include "platform/fltk/toolkit_entry.h"
#include "platform/fltk/toolkit_options.h"
#include "platform/fltk/top_level_window.h"
#include "platform/fltk/x_display.h"
#include "platform/forms/application.h"
#include "platform/forms/scaling.h"
#include "platform/graphics/tcolor.h"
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

void SilentWarning(const char*, ...) {}

struct Reason {
  char text[400];
};

Reason FormatReason(const char* format, va_list args) {
  Reason reason;
  std::vsnprintf(reason.text, sizeof reason.text, format, args);
  return reason;
}

// The toolkit's one error it exits after is a font it cannot open. The backend opens every
// face before the toolkit does, so this is not expected; if it happens all the same, the line
// names the shortage behind it rather than the fontconfig set-up.
constexpr std::string_view kToolkitFontFailure = "Unable to find fonts";

void ToolkitError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const Reason reason = FormatReason(format, args);
  va_end(args);
  fltk::CallFromToolkit([&reason] {
    std::string line = reason.text;
    if (line.starts_with(kToolkitFontFailure)) {
      const std::string shortage = fltk::ResourceShortage(kConnectionMemory);
      if (!shortage.empty()) line = shortage + ": the toolkit cannot load a font";
    }
    while (!line.empty() && line.back() == '\n') line.pop_back();
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, line.c_str());
  });
}

// The toolkit's callers of its fatal hook go on as if it had not returned, and no exception
// may unwind through them: this one ends the process where it stands.
void ToolkitFatal(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const Reason reason = FormatReason(format, args);
  va_end(args);
  fltk::CallFromToolkit([&reason] { fltk::Abandon(reason.text); });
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

}  // namespace

struct FltkBackend::State {
  // The toolkit's connection once Open has made it; nullptr before.
  Display* display = nullptr;
  std::optional<fltk::ImagePainter> painter;
};

FltkBackend::FltkBackend() : state_(std::make_unique<State>()) { OpenMissingStandardStreams(); }

FltkBackend::~FltkBackend() = default;

void FltkBackend::Open() {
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
  Display* display = XOpenDisplay(name);
  if (display == nullptr) {
    const std::string shortage = fltk::ResourceShortage(kConnectionMemory);
    if (!shortage.empty()) {
      throw Exception(shortage + ": the display \"" + ShownDisplayName(name) +
                      "\" cannot be opened");
    }
    throw Exception("a display is needed to show the window, but DISPLAY \"" +
                    ShownDisplayName(name) + "\" cannot be reached");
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
  // The toolkit would print its own messages and carry on or exit in ways a user cannot act
  // on; ours say what happened in one line.
  Fl::warning = SilentWarning;
  Fl::error = ToolkitError;
  Fl::fatal = ToolkitFatal;
  fltk::UseUserCharacterLocale();
  fltk::OpenToolkitDisplay(display);
  state_->display = display;
  fltk::OpenInputMethodAfterFirstFrame(display);
  fltk::InstallFallbackTextDriver(display);
  fltk::InstallPasteGuard(display);
  fltk::WatchForDestroyedWindows();
  fltk::SetToolkitOptions();
  fltk::SetProgramIdentity();
  Fl::visual(FL_RGB);
  // Controls in the desktop's light grey, drawn with the toolkit's flat modern boxes.
  Fl::scheme("gtk+");
  const COLORREF face = ColorToRGB(clBtnFace);
  Fl::background(GetRValue(face), GetGValue(face), GetBValue(face));
  state_->painter.emplace(display, *fl_visual);
  // Screen readers are served once the first frame is up, and only when the session asks.
  fltk::accessibility::PrepareAccessibility(
      display, Application != nullptr ? Application->Title() : program_invocation_short_name);
}

int FltkBackend::PixelsPerInch() {
  Display* display = state_->display;
  const char* value = display != nullptr ? XGetDefault(display, "Xft", "dpi") : nullptr;
  return ParsePixelsPerInch(value != nullptr ? value : "").value_or(kDefaultPixelsPerInch);
}

std::unique_ptr<FormPeer> FltkBackend::CreateFormPeer(TForm& form) {
  return fltk::MakeFormWindow(form, state_->display, *state_->painter);
}

void FltkBackend::WaitMessage() {
  fltk::WaitForToolkitEvents();
  fltk::HandOnToolkitFailure();
}

int FltkBackend::MessageBox(const TForm* owner, std::string_view text, std::string_view caption,
                            UINT type) {
  try {
    return fltk::RunMessageBox(state_->display, owner, text, caption, type);
  } catch (const fltk::CannotGoOn&) {
    // The box itself cannot be had (no memory for its fonts): the program cannot go on, and
    // ends at the loop with that one reason, which is why it could not show this message.
    fltk::KeepToolkitFailure();
    return 0;
  }
}

}  // namespace platform
