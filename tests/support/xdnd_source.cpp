/*
 * Plays the source side of an XDND drag from a connection and window of its own. Drop takes the
 * selection, announces the types and one position, then waits for the target's status before
 * dropping and for its finish message after. Both waits poll through Serve, which also answers
 * requests for the text, so the target can ask for it while the source is waiting. Send packs the
 * outgoing messages, and the results gather in one DropOutcome.
 */
#include "tests/support/xdnd_source.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <stdexcept>

#include "tests/support/x_properties.h"

namespace test_support {

XdndSource::XdndSource(const std::string& display_name)
    : display_(XOpenDisplay(display_name.c_str())) {
  if (display_ == nullptr) throw std::runtime_error("cannot open " + display_name);
  // The value mask passed below is 0, so none of these attributes are read. An InputOnly window
  // must have depth 0 and border 0; it is never mapped and serves only as the source's identity.
  XSetWindowAttributes attributes{};
  window_ = XCreateWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, InputOnly,
                          CopyFromParent, 0, &attributes);
}

XdndSource::~XdndSource() {
  if (display_ == nullptr) return;
  XDestroyWindow(display_, window_);
  XCloseDisplay(display_);
}

// False creates a missing atom, so a name nobody has used yet still gets a value to send or
// compare.
Atom XdndSource::Intern(const char* name) { return XInternAtom(display_, name, False); }

void XdndSource::Send(Window target, Atom message, long l1, long l2, long l3, long l4) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = message;
  event.xclient.format = 32;
  // Every message names the source window first, which tells the target where to send its answers.
  event.xclient.data.l[0] = static_cast<long>(window_);
  event.xclient.data.l[1] = l1;
  event.xclient.data.l[2] = l2;
  event.xclient.data.l[3] = l3;
  event.xclient.data.l[4] = l4;
  XSendEvent(display_, target, False, NoEventMask, &event);
  XFlush(display_);
}

// Drains the queue without blocking. If several awaited messages are queued, the last one wins;
// other client messages are dropped.
std::optional<XClientMessageEvent> XdndSource::Serve(const DropSpec& drop, Atom awaited,
                                                     DropOutcome& out) {
  std::optional<XClientMessageEvent> found;
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type == ClientMessage && event.xclient.message_type == awaited) {
      found = event.xclient;
    } else if (event.type == SelectionRequest) {
      const XSelectionRequestEvent& request = event.xselectionrequest;
      XEvent reply = SelectionReplyTo(request);
      const auto offered = std::find_if(
          drop.types.begin(), drop.types.end(),
          [&](const std::string& type) { return Intern(type.c_str()) == request.target; });
      if (request.selection == Intern("XdndSelection") && offered != drop.types.end()) {
        // Counted before the refusal check, so refused requests count too.
        ++out.text_requests;
        if (!drop.refuse_conversion && request.property != None) {
          XChangeProperty(display_, request.requestor, request.property, request.target, 8,
                          PropModeReplace, reinterpret_cast<const unsigned char*>(drop.text.data()),
                          static_cast<int>(drop.text.size()));
          // The reply names the property only once the text is stored there, which is how the
          // requestor learns that the conversion worked.
          reply.xselection.property = request.property;
        }
      }
      XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
      XFlush(display_);
    }
  }
  return found;
}

DropOutcome XdndSource::Drop(const DropSpec& drop, milliseconds limit) {
  DropOutcome out;
  const Atom selection = Intern("XdndSelection");
  XSetSelectionOwner(display_, selection, window_, CurrentTime);
  // XSetSelectionOwner returns no result, so the owner is read back to confirm it.
  if (XGetSelectionOwner(display_, selection) != window_) {
    throw std::runtime_error("cannot take XdndSelection");
  }
  // The version both sides speak: the lower of the two.
  int version = drop.version;
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display_, drop.target, Intern("XdndAware"), 0, 1, False, XA_ATOM, &type,
                         &format, &items, &remaining, &data) == Success &&
      data != nullptr && items == 1) {
    // Xlib hands out format 32 items as longs, whatever a long's size. An offer of 5 to a target
    // announcing 4 gives 4.
    version = std::min(version, static_cast<int>(*reinterpret_cast<long*>(data)));
  }
  // Freed before the type check, which may throw. The type stays None when the property is
  // missing.
  if (data != nullptr) XFree(data);
  if (type != XA_ATOM) throw std::runtime_error("the target does not take drops (no XdndAware)");

  std::vector<Atom> types;
  for (const std::string& name : drop.types) types.push_back(Intern(name.c_str()));
  const bool more_than_three = types.size() > 3;
  if (more_than_three) {
    XChangeProperty(display_, window_, Intern("XdndTypeList"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(types.data()),
                    static_cast<int>(types.size()));
  }
  // The message has room for three types. Shorter lists are padded with None; longer ones are cut,
  // so the full list must be stored first.
  types.resize(3, None);
  // Version 5 with three types gives 0x05000000; a fourth type sets bit 0, giving 0x05000001.
  Send(drop.target, Intern("XdndEnter"), (static_cast<long>(version) << 24) | more_than_three,
       static_cast<long>(types[0]), static_cast<long>(types[1]), static_cast<long>(types[2]));
  // x fills the high 16 bits and y the low: (100, 50) becomes 0x00640032. A y outside 0 to 65535
  // would spill into x.
  const long position = (static_cast<long>(drop.root_point.x) << 16) | drop.root_point.y;
  Send(drop.target, Intern("XdndPosition"), 0, position, CurrentTime,
       static_cast<long>(Intern("XdndActionCopy")));

  // The drop follows the target's answer to the position, as it does in a real source.
  std::optional<XClientMessageEvent> status;
  PollUntil(limit, [&] { return (status = Serve(drop, Intern("XdndStatus"), out)).has_value(); });
  if (!status) return out;
  out.accepted_while_dragging = (status->data.l[1] & 1) != 0;
  Send(drop.target, Intern("XdndDrop"), 0, CurrentTime, 0, 0);

  std::optional<XClientMessageEvent> finished;
  PollUntil(limit,
            [&] { return (finished = Serve(drop, Intern("XdndFinished"), out)).has_value(); });
  if (!finished) return out;
  out.finished = true;
  out.finished_by = static_cast<Window>(finished->data.l[0]);
  out.finished_accepted = (finished->data.l[1] & 1) != 0;
  const Atom action = static_cast<Atom>(finished->data.l[2]);
  // None is not a valid atom, and asking for its name would raise an X error.
  if (action != None) {
    char* name = XGetAtomName(display_, action);
    if (name != nullptr) {
      out.finished_action = name;
      XFree(name);
    }
  }
  return out;
}

}  // namespace test_support
