// A drag source of the suite's own, speaking the XDND protocol as another program's would: it
// drags a text over a window, drops it at a point, hands the text over when asked (or refuses
// to), and reports how the target finished the drop. It has a connection of its own, so the
// target sees another client.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/deadline.h"
#include "tests/support/geometry.h"

namespace test_support {

struct DropOutcome {
  bool accepted_while_dragging = false;  // the target's last XdndStatus said it would take it
  bool finished = false;                 // XdndFinished arrived
  Window finished_by = None;             // its data.l[0]: the target's window
  bool finished_accepted = false;        // data.l[1] bit 0: the target took the drop
  std::string finished_action;           // data.l[2]'s name, "" for None
  int text_requests = 0;                 // how often the target asked for the text
};

struct DropSpec {
  Window target;  // the top-level window that announced XdndAware
  Point root_point;
  std::string text;
  // The types offered, in the source's order of preference.
  std::vector<std::string> types = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain"};
  // Every request for the text is refused (the conversion fails).
  bool refuse_conversion = false;
  int version = 5;  // the protocol version offered; the target's, if lower, is used
};

class XdndSource {
 public:
  // Throws std::runtime_error when the display cannot be opened.
  explicit XdndSource(const std::string& display_name);
  ~XdndSource();
  XdndSource(const XdndSource&) = delete;
  XdndSource& operator=(const XdndSource&) = delete;

  // Drags and drops as a person does with a mouse: enter, one position, the drop once the target
  // has answered the position, then the text on request. Returns once the target has finished
  // the drop, or `limit` after the drop without it.
  DropOutcome Drop(const DropSpec& drop, milliseconds limit = kDeadline);

 private:
  Atom Intern(const char* name);
  void Send(Window target, Atom message, long l1, long l2, long l3, long l4);
  // Serves the events that came in; returns the ClientMessage of type `awaited` if it came.
  std::optional<XClientMessageEvent> Serve(const DropSpec& drop, Atom awaited, DropOutcome& out);

  Display* display_ = nullptr;
  Window window_ = None;  // the source window: owns XdndSelection, receives the replies
};

}  // namespace test_support
