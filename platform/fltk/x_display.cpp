#include "platform/fltk/x_display.h"

#include <FL/x.H>
#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "platform/fltk/session.h"

namespace platform::fltk {
namespace {

// What one connection's open traps wait for: the first serial of each, innermost last, and the
// serials of the errors since the oldest of them.
struct TrappedErrors {
  std::vector<unsigned long> open_from;
  std::vector<unsigned long> failed;
};

int FreeTrappedErrors(XExtData* data) {
  delete reinterpret_cast<TrappedErrors*>(data->private_data);
  data->private_data = nullptr;
  return 0;
}

// The connection's record, found by its free function (which no other user of the list has);
// made when `make` is set and there is none.
TrappedErrors* TrappedErrorsOf(Display* display, bool make) {
  XEDataObject object;
  object.display = display;
  XExtData** list = XEHeadOfExtensionList(object);
  for (XExtData* data = *list; data != nullptr; data = data->next) {
    if (data->free_private == FreeTrappedErrors) {
      return reinterpret_cast<TrappedErrors*>(data->private_data);
    }
  }
  if (!make) return nullptr;
  // Xlib frees the entry itself with free() when the connection closes.
  auto* data = static_cast<XExtData*>(std::calloc(1, sizeof(XExtData)));
  if (data == nullptr) throw std::bad_alloc();
  auto* errors = new (std::nothrow) TrappedErrors;
  if (errors == nullptr) {
    std::free(data);
    throw std::bad_alloc();
  }
  data->free_private = FreeTrappedErrors;
  data->private_data = reinterpret_cast<XPointer>(errors);
  XAddToExtensionList(list, data);
  return errors;
}

int OnXError(Display* display, XErrorEvent* event) {
  // A request that failed changes nothing the program relies on; callers that care trap it.
  TrappedErrors* errors = TrappedErrorsOf(display, false);
  if (errors == nullptr || errors->open_from.empty()) return 0;
  const unsigned long oldest =
      *std::min_element(errors->open_from.begin(), errors->open_from.end());
  // No allocation can be allowed to fail here: a full list keeps its last entries.
  if (event->serial >= oldest && errors->failed.size() < errors->failed.capacity()) {
    errors->failed.push_back(event->serial);
  }
  return 0;
}

int OnXIOError(Display*) { Abandon("lost the connection to the X display"); }

// Asks the server for the atoms the toolkit interns one by one while it opens the display, all
// in one round trip; Xlib keeps them, so the toolkit's own requests are answered from there.
// Saves some forty round trips at start-up.
void PreinternToolkitAtoms(Display* display) {
  // What FLTK 1.3 interns in fl_open_display and when it first shows a window. A name missing
  // here costs only its own round trip later; an extra one costs nothing.
  static const char* const kNames[] = {"WM_DELETE_WINDOW",
                                       "WM_PROTOCOLS",
                                       "_MOTIF_WM_HINTS",
                                       "TARGETS",
                                       "CLIPBOARD",
                                       "TIMESTAMP",
                                       "PRIMARY_TIMESTAMP",
                                       "CLIPBOARD_TIMESTAMP",
                                       "XdndAware",
                                       "XdndSelection",
                                       "XdndEnter",
                                       "XdndTypeList",
                                       "XdndPosition",
                                       "XdndLeave",
                                       "XdndDrop",
                                       "XdndStatus",
                                       "XdndActionCopy",
                                       "XdndFinished",
                                       "text/uri-list",
                                       "text/plain;charset=UTF-8",
                                       "text/plain;charset=utf-8",
                                       "text/plain",
                                       "TEXT",
                                       "COMPOUND_TEXT",
                                       "UTF8_STRING",
                                       "image/bmp",
                                       "image/png",
                                       "INCR",
                                       "_NET_WM_PID",
                                       "_NET_WM_NAME",
                                       "_NET_WM_ICON_NAME",
                                       "_NET_SUPPORTING_WM_CHECK",
                                       "_NET_WM_STATE",
                                       "_NET_WM_STATE_FULLSCREEN",
                                       "_NET_WM_FULLSCREEN_MONITORS",
                                       "_NET_WORKAREA",
                                       "_NET_WM_ICON",
                                       "_NET_ACTIVE_WINDOW",
                                       "WM_LOCALE_NAME"};
  constexpr int kCount = static_cast<int>(sizeof kNames / sizeof kNames[0]);
  Atom atoms[kCount];
  XInternAtoms(display, const_cast<char**>(kNames), kCount, False, atoms);
}

// Room for the errors of the requests in one trap; more than any trap here makes.
constexpr std::size_t kTrappedErrorRoom = 64;

}  // namespace

void Abandon(const char* reason) {
  // The accessibility bridge's socket goes first (the bridge removes it in its exit handler,
  // which does not run here). Only once: the bridge's own end could lose a connection too.
  static bool abandoning = false;
  if (!std::exchange(abandoning, true)) {
    if (Session* session = Session::Current()) session->Accessibility().EndNow();
  }
  // Straight to _exit: exit handlers would talk to a display that is gone.
  char line[512];
  const int length =
      std::snprintf(line, sizeof line, "%s: %s\n", program_invocation_short_name, reason);
  if (length > 0) {
    [[maybe_unused]] const ssize_t written = write(
        STDERR_FILENO, line, static_cast<size_t>(length) < sizeof line ? length : sizeof line - 1);
  }
  _exit(1);
}

XErrorHandlers::XErrorHandlers()
    : previous_error_(XSetErrorHandler(OnXError)),
      previous_io_error_(XSetIOErrorHandler(OnXIOError)) {}

XErrorHandlers::~XErrorHandlers() {
  XSetErrorHandler(previous_error_);
  XSetIOErrorHandler(previous_io_error_);
}

void InstallXErrorHandlers() {
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXIOError);
}

void OpenToolkitDisplay(Display* display) {
  assert(fl_display == nullptr);
  PreinternToolkitAtoms(display);
  fl_open_display(display);
}

XErrorTrap::XErrorTrap(Display* display) : display_(display), first_serial_(NextRequest(display)) {
  TrappedErrors* errors = TrappedErrorsOf(display, true);
  errors->open_from.push_back(first_serial_);
  errors->failed.reserve(errors->failed.size() + kTrappedErrorRoom);
}

XErrorTrap::~XErrorTrap() {
  TrappedErrors* errors = TrappedErrorsOf(display_, false);
  if (errors == nullptr) return;
  const auto mine = std::find(errors->open_from.rbegin(), errors->open_from.rend(), first_serial_);
  if (mine != errors->open_from.rend()) errors->open_from.erase(std::next(mine).base());
  // What no open trap can claim any more is forgotten.
  if (errors->open_from.empty()) {
    errors->failed.clear();
    return;
  }
  const unsigned long oldest =
      *std::min_element(errors->open_from.begin(), errors->open_from.end());
  std::erase_if(errors->failed, [oldest](unsigned long serial) { return serial < oldest; });
}

bool XErrorTrap::Failed() {
  // The requests made so far end before the next serial; XSync's own request comes after.
  const unsigned long end = NextRequest(display_);
  XSync(display_, False);
  const TrappedErrors* errors = TrappedErrorsOf(display_, false);
  return errors != nullptr &&
         std::any_of(errors->failed.begin(), errors->failed.end(),
                     [&](unsigned long serial) { return serial >= first_serial_ && serial < end; });
}

}  // namespace platform::fltk
