// Window properties read as any other client reads them (a window manager, a taskbar, a pager),
// and the reply a selection's owner sends.
#pragma once

#include <X11/Xlib.h>

#include <vector>

namespace test_support {

// A 32-bit property of `type` (AnyPropertyType for any) as numbers, in pieces of 64 K items so a
// large one (an icon) comes whole; empty when the window lacks it or it has another format.
inline std::vector<unsigned long> Property32(Display* display, Window window, Atom property,
                                             Atom type) {
  std::vector<unsigned long> values;
  long offset = 0;
  for (;;) {
    Atom actual = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, offset, 65536, False, type, &actual, &format,
                           &items, &remaining, &data) != Success) {
      break;
    }
    if (data != nullptr && format == 32) {
      // Xlib widens each 32-bit item to a long, with the sign of its top bit.
      const auto* longs = reinterpret_cast<unsigned long*>(data);
      for (unsigned long i = 0; i < items; ++i) values.push_back(longs[i] & 0xFFFFFFFFul);
    }
    if (data != nullptr) XFree(data);
    offset += static_cast<long>(items);
    if (remaining == 0 || items == 0) break;
  }
  return values;
}

// The SelectionNotify that answers `request`: a refusal until its property is set to where the
// owner put the converted selection.
inline XEvent SelectionReplyTo(const XSelectionRequestEvent& request) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.time = request.time;
  reply.xselection.property = None;
  return reply;
}

}  // namespace test_support
