#include "platform/fltk/fltk_backend.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <fontconfig/fontconfig.h>
#include <malloc.h>

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/fltk/form_window.h"
#include "platform/fltk/image_painter.h"
#include "platform/fltk/message_box.h"
#include "platform/fltk/paste_guard.h"
#include "platform/fltk/x_display.h"
#include "platform/forms/scaling.h"
#include "platform/system/exception.h"

namespace platform {
namespace {

void SilentWarning(const char*, ...) {}

struct Reason {
  char text[400];
};

Reason FormatReason(const char* format, va_list args) {
  Reason reason;
  std::vsnprintf(reason.text, sizeof reason.text, format, args);
  return reason;
}

void ToolkitError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const Reason reason = FormatReason(format, args);
  va_end(args);
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, reason.text);
}

void ToolkitFatal(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const Reason reason = FormatReason(format, args);
  va_end(args);
  fltk::Abandon(reason.text);
}

// The toolkit only finds out at its first text that it has no font, and then exits without
// saying so in a way a user can act on; asking fontconfig first lets us say it plainly.
bool AnyFontInstalled() {
  if (FcInit() != FcTrue) return false;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  const bool any = fonts != nullptr && fonts->nfont > 0;
  if (fonts != nullptr) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return any;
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
  std::optional<fltk::ImagePainter> painter;
};

FltkBackend::FltkBackend() : state_(std::make_unique<State>()) {}

FltkBackend::~FltkBackend() = default;

void FltkBackend::Open() {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') {
    throw Exception("a display is needed to show the window, but DISPLAY is not set");
  }
  Display* display = XOpenDisplay(name);
  if (display == nullptr) {
    throw Exception("a display is needed to show the window, but DISPLAY \"" +
                    ShownDisplayName(name) + "\" cannot be reached");
  }
  // fontconfig reads its configuration, the longest step of start-up, on a thread of its own
  // while the toolkit opens the display; the check waits for it before anything draws text.
  // (One malloc arena for both threads: a second one would only add resident memory.)
  mallopt(M_ARENA_MAX, 1);
  bool any_font = false;
  std::jthread font_check([&any_font] { any_font = AnyFontInstalled(); });
  // A write to a server that has just died would raise SIGPIPE and end the program without a
  // word; ignored, the write fails and the lost connection is reported like any other.
  std::signal(SIGPIPE, SIG_IGN);
  // The toolkit would print its own messages and carry on or exit in ways a user cannot act
  // on; ours say what happened in one line.
  Fl::warning = SilentWarning;
  Fl::error = ToolkitError;
  Fl::fatal = ToolkitFatal;
  fltk::PreinternToolkitAtoms(display);
  fl_open_display(display);
  // The toolkit installs its handlers while opening; ours go over them.
  fltk::InstallXErrorHandlers();
  fltk::InstallPasteGuard();
  fltk::WatchForDestroyedWindows();
  Fl::visual(FL_RGB);
  // Controls in the desktop's light grey, drawn with the toolkit's flat modern boxes.
  Fl::scheme("gtk+");
  Fl::background(240, 240, 240);
  state_->painter.emplace(fl_display, *fl_visual);
  font_check.join();
  if (!any_font) {
    fl_close_display();
    throw Exception("no usable font: fontconfig finds none (install fonts-dejavu-core)");
  }
}

int FltkBackend::PixelsPerInch() {
  const char* value = fl_display != nullptr ? XGetDefault(fl_display, "Xft", "dpi") : nullptr;
  return ParsePixelsPerInch(value != nullptr ? value : "").value_or(kDefaultPixelsPerInch);
}

std::unique_ptr<FormPeer> FltkBackend::CreateFormPeer(TForm& form) {
  return fltk::MakeFormWindow(form, *state_->painter);
}

void FltkBackend::WaitMessage() { Fl::wait(); }

int FltkBackend::MessageBox(const TForm* owner, std::string_view text, std::string_view caption,
                            UINT type) {
  return fltk::RunMessageBox(owner, text, caption, type);
}

}  // namespace platform
