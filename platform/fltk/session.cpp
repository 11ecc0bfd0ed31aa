#include "platform/fltk/session.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "platform/fltk/shortage.h"
#include "platform/fltk/toolkit_options.h"
#include "platform/fltk/top_level_window.h"
#include "platform/graphics/tcolor.h"

namespace platform::fltk {
namespace {

// The one file-scope variable of the backend: the toolkit's message hooks and the door every call
// from the toolkit goes through (toolkit_entry.h) are plain functions that carry no data of ours,
// and they reach the session through it.
Session* current = nullptr;

// Xlib and fontconfig report only that they failed. When this much address space cannot be had
// either, memory is what they lacked.
constexpr std::size_t kConnectionMemory = std::size_t{1} << 20;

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
  CallFromToolkit([&reason] {
    std::string line = reason.text;
    if (line.starts_with(kToolkitFontFailure)) {
      const std::string shortage = ResourceShortage(kConnectionMemory);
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
  CallFromToolkit([&reason] { Abandon(reason.text); });
}

}  // namespace

// The toolkit would print its own messages and carry on or exit in ways a user cannot act on;
// ours say what happened in one line.
Session::MessageHooks::MessageHooks()
    : warning(std::exchange(Fl::warning, SilentWarning)),
      error(std::exchange(Fl::error, ToolkitError)),
      fatal(std::exchange(Fl::fatal, ToolkitFatal)) {}

Session::MessageHooks::~MessageHooks() {
  Fl::warning = warning;
  Fl::error = error;
  Fl::fatal = fatal;
}

Session::ToolkitConnection::ToolkitConnection(Display* display)
    : display((OpenToolkitDisplay(display), display)) {}

Session::ToolkitLook::ToolkitLook() {
  SetToolkitOptions();
  SetProgramIdentity();
  Fl::visual(FL_RGB);
  // Controls in the desktop's light grey, drawn with the toolkit's flat modern boxes.
  Fl::scheme("gtk+");
  const COLORREF face = ColorToRGB(clBtnFace);
  Fl::background(GetRValue(face), GetGValue(face), GetBValue(face));
}

Session::Registration::Registration(Session* session) {
  assert(current == nullptr);
  current = session;
}

Session::Registration::~Registration() { current = nullptr; }

Session::Session(Display* display, std::string program_name)
    : registration_(this),
      connection_(display),
      display_(display),
      fallback_text_(display),
      paste_guard_(display),
      painter_(display, *fl_visual),
      fonts_(display),
      accessibility_(display, std::move(program_name)) {
  input_method_.Attach(display);
}

// The input method goes before the rest, although it was made before the connection: closing it
// waits for its server, and an X error read meanwhile must meet our handlers, not Xlib's, which
// end the program.
Session::~Session() { input_method_.Close(); }

Session* Session::Current() noexcept { return current; }

}  // namespace platform::fltk
