#include "platform/fltk/paste_guard.h"

#include <FL/Fl.H>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/fltk/toolkit_entry.h"
#include "platform/text/single_line.h"

namespace platform::fltk {

PasteGuard::PasteGuard(Display* display) : display_(display) {
  Fl::add_system_handler(OnSystemEvent, this);
}

PasteGuard::~PasteGuard() { Fl::remove_system_handler(OnSystemEvent); }

void PasteGuard::InternAtomsOnce() {
  if (incr_ != None) return;
  static const char* const kNames[] = {
      "INCR",      "UTF8_STRING", "TEXT",         "text/plain",    "text/plain;charset=utf-8",
      "XdndEnter", "XdndDrop",    "XdndFinished", "XdndSelection", "XdndActionCopy"};
  Atom atoms[std::size(kNames)];
  XInternAtoms(display_, const_cast<char**>(kNames), std::size(kNames), False, atoms);
  incr_ = atoms[0];
  // The toolkit first asks which targets the owner offers, then for the text itself; only the
  // text can be large.
  text_targets_[0] = XA_STRING;
  std::copy(atoms + 1, atoms + 5, text_targets_ + 1);
  xdnd_enter_ = atoms[5];
  xdnd_drop_ = atoms[6];
  xdnd_finished_ = atoms[7];
  xdnd_selection_ = atoms[8];
  xdnd_action_copy_ = atoms[9];
}

bool PasteGuard::IsTextTarget(Atom target) const {
  return std::find(std::begin(text_targets_), std::end(text_targets_), target) !=
         std::end(text_targets_);
}

// Reads the whole property in pieces and deletes it, keeping at most what still fits.
// Returns false when the property is gone or unreadable.
bool PasteGuard::TakeProperty(std::string& into, std::size_t max_bytes, std::size_t& total) {
  total = 0;
  long offset = 0;
  for (;;) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // 64 KiB a request keeps every reply small whatever the owner sent.
    if (XGetWindowProperty(display_, window_, property_, offset, 16384, False, AnyPropertyType,
                           &type, &format, &items, &remaining, &data) != Success) {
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
  XDeleteProperty(display_, window_, property_);
  return true;
}

void PasteGuard::Deliver() {
  Fl_Widget* field = std::exchange(field_, nullptr);
  std::string text = WellFormedPrefix(received_, max_bytes_);
  received_.clear();
  received_.shrink_to_fit();
  window_ = None;
  property_ = None;
  incremental_ = false;
  const bool drop = std::exchange(taking_drop_, false);
  bool accepted = false;
  if (field != nullptr) {
    Fl::e_text = text.data();
    Fl::e_length = static_cast<int>(text.size());
    accepted = field->handle(FL_PASTE) != 0;
    Fl::e_text = nullptr;
    Fl::e_length = 0;
  }
  if (drop) FinishDrop(accepted);
}

// Tells the drop's source that the drop is over, what became of it, and that the text was
// copied (the only action the toolkit offers a source).
void PasteGuard::FinishDrop(bool accepted) {
  if (drop_source_ == None) return;
  XEvent finished{};
  finished.xclient.type = ClientMessage;
  finished.xclient.window = drop_source_;
  finished.xclient.message_type = xdnd_finished_;
  finished.xclient.format = 32;
  finished.xclient.data.l[0] = static_cast<long>(drop_target_);
  finished.xclient.data.l[1] = accepted ? 1 : 0;
  finished.xclient.data.l[2] = accepted ? static_cast<long>(xdnd_action_copy_) : None;
  XSendEvent(display_, drop_source_, False, NoEventMask, &finished);
  XFlush(display_);
  drop_source_ = None;
  drop_target_ = None;
}

int PasteGuard::TakeSelection(const XSelectionEvent& event) {
  window_ = event.requestor;
  property_ = event.property;
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long size = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(display_, window_, property_, 0, 0, False, AnyPropertyType, &type, &format,
                     &items, &size, &data);
  if (data != nullptr) XFree(data);
  if (!taking_drop_ && type != incr_) {
    // Text in one property, however large, the toolkit reads without fault: it is the
    // toolkit's, and reaches the field as the field's own paste.
    field_ = nullptr;
    window_ = None;
    property_ = None;
    return 0;
  }
  if (type == incr_) {
    // The owner sends the text in chunks, each after we delete the previous one; we must hear
    // the property change to take them.
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, window_, &attributes);
    XSelectInput(display_, window_, attributes.your_event_mask | PropertyChangeMask);
    incremental_ = true;
    XDeleteProperty(display_, window_, property_);
    XFlush(display_);
    return 1;
  }
  std::size_t total = 0;
  TakeProperty(received_, max_bytes_, total);
  Deliver();
  return 1;
}

int PasteGuard::Handle(const XEvent& event) {
  if (event.type == ClientMessage) {
    InternAtomsOnce();
    // The toolkit handles the drop itself and asks for its text; the guard only notes who to
    // finish it with.
    if (event.xclient.message_type == xdnd_enter_) {
      drop_source_ = None;
      taking_drop_ = false;
    } else if (event.xclient.message_type == xdnd_drop_) {
      drop_source_ = static_cast<Window>(event.xclient.data.l[0]);
      drop_target_ = event.xclient.window;
    }
    return 0;
  }
  if (event.type == SelectionNotify) {
    InternAtomsOnce();
    if (event.xselection.selection == xdnd_selection_ && drop_source_ != None && !taking_drop_) {
      // A drop's text: taken whatever its size, so the drop is finished as it should be.
      if (event.xselection.property == None) {
        field_ = nullptr;
        FinishDrop(false);
        return 1;
      }
      taking_drop_ = true;
      return TakeSelection(event.xselection);
    }
    if (field_ == nullptr || incremental_) return 0;
    // A refused conversion goes to the toolkit, which may ask again for another type.
    if (event.xselection.property == None || !IsTextTarget(event.xselection.target)) return 0;
    return TakeSelection(event.xselection);
  }
  if (event.type == PropertyNotify && incremental_ && event.xproperty.window == window_ &&
      event.xproperty.atom == property_ && event.xproperty.state == PropertyNewValue) {
    std::size_t chunk = 0;
    if (!TakeProperty(received_, max_bytes_, chunk) || chunk == 0) {
      // An empty chunk ends the transfer.
      Deliver();
    }
    XFlush(display_);
    return 1;
  }
  return 0;
}

// A failed event is reported as handled: the toolkit's own handling of it is what the guard
// is there to avoid.
int PasteGuard::OnSystemEvent(void* raw, void* guard) {
  return CallFromToolkit(
      [raw, guard] { return static_cast<PasteGuard*>(guard)->Handle(*static_cast<XEvent*>(raw)); },
      1);
}

void PasteGuard::ExpectPaste(Fl_Widget& field, std::size_t max_bytes) {
  // A new request replaces a transfer under way (its owner may have died half-way); the drop
  // being asked for, if any, stays noted.
  field_ = &field;
  max_bytes_ = max_bytes;
  window_ = None;
  property_ = None;
  incremental_ = false;
  taking_drop_ = false;
  received_.clear();
}

void PasteGuard::Forget(const Fl_Widget& field) {
  if (field_ == &field) field_ = nullptr;
}

}  // namespace platform::fltk
