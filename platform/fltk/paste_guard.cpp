#include "platform/fltk/paste_guard.h"

#include <FL/Fl.H>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cassert>
#include <iterator>
#include <string>

#include "platform/fltk/toolkit_entry.h"
#include "platform/text/utf8.h"

namespace platform::fltk {
namespace {

struct PendingPaste {
  Fl_Widget* field = nullptr;
  std::size_t max_bytes = 0;
  Window window = None;
  Atom property = None;
  bool incremental = false;
  std::string received;
};

PendingPaste pending;

// The connection the guard reads selections on, and the atoms it compares with, interned at the
// first paste so that a start-up costs no round trip for them.
struct Connection {
  Display* display = nullptr;
  Atom incr = None;  // None until the first paste
  // The toolkit first asks which targets the owner offers, then for the text itself; only the
  // text can be large.
  Atom text_targets[5] = {};
};

Connection connection;

void InternAtomsOnce() {
  if (connection.incr != None) return;
  connection.incr = XInternAtom(connection.display, "INCR", False);
  connection.text_targets[0] = XA_STRING;
  static const char* const kTextTargets[] = {"UTF8_STRING", "TEXT", "text/plain",
                                             "text/plain;charset=utf-8"};
  XInternAtoms(connection.display, const_cast<char**>(kTextTargets), std::size(kTextTargets), False,
               &connection.text_targets[1]);
}

bool IsTextTarget(Atom target) {
  return std::find(std::begin(connection.text_targets), std::end(connection.text_targets),
                   target) != std::end(connection.text_targets);
}

// Reads the whole property in pieces and deletes it, keeping at most what still fits.
// Returns false when the property is gone or unreadable.
bool TakeProperty(Window window, Atom property, std::string& into, std::size_t max_bytes,
                  std::size_t& total) {
  total = 0;
  long offset = 0;
  for (;;) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // 64 KiB a request keeps every reply small whatever the owner sent.
    if (XGetWindowProperty(connection.display, window, property, offset, 16384, False,
                           AnyPropertyType, &type, &format, &items, &remaining, &data) != Success) {
      return false;
    }
    // Text comes in 8-bit items; anything else is not text and is dropped.
    const std::size_t bytes = format == 8 ? items : 0;
    if (data != nullptr) {
      if (into.size() < max_bytes) {
        into.append(reinterpret_cast<char*>(data), std::min(bytes, max_bytes - into.size()));
      }
      XFree(data);
    }
    total += bytes;
    offset += static_cast<long>(bytes / 4);
    if (remaining == 0 || bytes == 0 || bytes % 4 != 0) break;
  }
  XDeleteProperty(connection.display, window, property);
  return true;
}

void Deliver() {
  Fl_Widget* field = pending.field;
  std::string text = CleanPastedText(pending.received, pending.max_bytes);
  pending = PendingPaste{};
  if (field == nullptr) return;
  Fl::e_text = text.data();
  Fl::e_length = static_cast<int>(text.size());
  field->handle(FL_PASTE);
  Fl::e_text = nullptr;
  Fl::e_length = 0;
}

int HandleSelectionEvent(const XEvent& event) {
  if (pending.field == nullptr) return 0;
  InternAtomsOnce();

  if (event.type == SelectionNotify) {
    // A refused conversion goes to the toolkit, which may ask again for another type.
    if (event.xselection.property == None || !IsTextTarget(event.xselection.target)) return 0;
    pending.window = event.xselection.requestor;
    pending.property = event.xselection.property;
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(connection.display, pending.window, pending.property, 0, 0, False,
                       AnyPropertyType, &type, &format, &items, &remaining, &data);
    if (data != nullptr) XFree(data);
    if (type == connection.incr) {
      // The owner sends the text in chunks, each after we delete the previous one; we must
      // hear the property change to take them.
      XWindowAttributes attributes;
      XGetWindowAttributes(connection.display, pending.window, &attributes);
      XSelectInput(connection.display, pending.window,
                   attributes.your_event_mask | PropertyChangeMask);
      pending.incremental = true;
      XDeleteProperty(connection.display, pending.window, pending.property);
      XFlush(connection.display);
      return 1;
    }
    std::size_t total = 0;
    TakeProperty(pending.window, pending.property, pending.received, pending.max_bytes, total);
    Deliver();
    return 1;
  }

  if (event.type == PropertyNotify && pending.incremental &&
      event.xproperty.window == pending.window && event.xproperty.atom == pending.property &&
      event.xproperty.state == PropertyNewValue) {
    std::size_t chunk = 0;
    if (!TakeProperty(pending.window, pending.property, pending.received, pending.max_bytes,
                      chunk) ||
        chunk == 0) {
      // An empty chunk ends the transfer.
      Deliver();
    }
    XFlush(connection.display);
    return 1;
  }
  return 0;
}

// A failed event is reported as handled: the toolkit's own handling of it is what the guard
// is there to avoid.
int OnSystemEvent(void* raw, void*) {
  return CallFromToolkit([raw] { return HandleSelectionEvent(*static_cast<XEvent*>(raw)); }, 1);
}

}  // namespace

void InstallPasteGuard(Display* display) {
  assert(connection.display == nullptr);
  connection.display = display;
  Fl::add_system_handler(OnSystemEvent, nullptr);
}

void ExpectPaste(Fl_Widget& field, std::size_t max_bytes) {
  pending = PendingPaste{};
  pending.field = &field;
  pending.max_bytes = max_bytes;
}

void ForgetPasteTarget(const Fl_Widget& field) {
  if (pending.field == &field) pending.field = nullptr;
}

std::string CleanPastedText(std::string_view text, std::size_t max_bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  while (!text.empty()) {
    const Utf8Character character = DecodeUtf8(text);
    const std::string_view kept =
        character.well_formed ? text.substr(0, character.size) : kReplacement;
    if (out.size() + kept.size() > max_bytes) break;
    out += kept;
    text.remove_prefix(character.size);
  }
  return out;
}

}  // namespace platform::fltk
