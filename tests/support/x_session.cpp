// Sections: error trap; value printing and Screenshot; connection; windows; pixels; input;
// window manager; clipboard.
#include "tests/support/x_session.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <map>
#include <stdexcept>

#include "tests/support/x_properties.h"

namespace test_support {
namespace {

// Windows of the program come and go while the test looks at them, so a request about a window
// that has just vanished is normal here; Xlib's default handler would end the test process.
int last_error_code = 0;

// Xlib delivers errors late, while it reads replies or events for some later call, so the code
// alone does not tell which request failed. ErrorTrap supplies that link. A later error overwrites
// an earlier one, and Xlib ignores the returned value.
int RecordError(Display*, XErrorEvent* event) {
  last_error_code = event->error_code;
  return 0;
}

// Brackets a group of requests and tells whether the server refused one of them. The error code is
// one variable for the whole process, so traps must not overlap: constructing a second one clears
// what the first would have reported. Callers therefore let a trap end before they call another
// method that makes its own.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display) : display_(display) {
    // The round trip comes before the reset: it brings in errors of earlier requests, which would
    // otherwise arrive later and be blamed on this trap's group.
    XSync(display_, False);
    last_error_code = 0;
  }
  bool Failed() {
    // A request without a reply fails silently until something is read from the server; this round
    // trip makes its error arrive before the code is looked at.
    XSync(display_, False);
    return last_error_code != 0;
  }

 private:
  Display* display_;
};

// Reads a property's raw bytes whatever its type, so STRING and UTF8_STRING both come back
// unconverted. A property that is missing or not made of 8-bit items gives std::nullopt, while one
// that exists but is empty gives an empty string. The length is counted in units of four bytes,
// hence LONG_MAX / 4 for all of it.
std::optional<std::string> ReadStringProperty(Display* display, Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long bytes_after = 0;
  unsigned char* data = nullptr;
  const int status =
      XGetWindowProperty(display, window, property, 0, LONG_MAX / 4, False, AnyPropertyType, &type,
                         &format, &items, &bytes_after, &data);
  std::optional<std::string> text;
  if (status == Success && type != None && format == 8) {
    text.emplace(reinterpret_cast<const char*>(data), items);
  }
  // Freed outside the branch above, because Xlib also allocates data for a property whose format
  // was turned down.
  if (data != nullptr) XFree(data);
  return text;
}

// Scales a channel of `bits` bits to 8 bits, so that all ones stays all ones.
std::uint8_t ScaleChannel(unsigned long value, int bits) {
  // A wide channel keeps its top 8 bits: 1023 of 10 bits becomes 1023 >> 2 = 255.
  if (bits >= 8) return static_cast<std::uint8_t>(value >> (bits - 8));
  const unsigned long maximum = (1ul << bits) - 1;
  // Adding half the maximum rounds to the nearest value instead of down. With 5 bits the maximum
  // is 31, and 16 becomes (4080 + 15) / 31 = 132.
  return static_cast<std::uint8_t>((value * 255 + maximum / 2) / maximum);
}

// Finds the channel's position and width from its mask. Green mask 0x07E0 has shift 5 and 6 bits,
// so pixel 0xFFFF yields 63, scaled to 255.
std::uint8_t Channel(unsigned long pixel, unsigned long mask) {
  // Without this the search for the lowest set bit below would find none and not end.
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  int bits = 0;
  while (((mask >> (shift + bits)) & 1) != 0) ++bits;
  return ScaleChannel((pixel & mask) >> shift, bits);
}

// Xlib reports a lost connection first to the process-wide handler, then to the connection's
// exit handler, whose default ends the process. Tests kill servers on purpose, so both only
// take note; Xlib then treats the connection as dead and sends nothing more.
int IgnoreIOError(Display*) { return 0; }

// `lost` is the address of the session's connection_lost_, registered in the constructor, so the
// session must stay where it is while the connection is open.
void NoteConnectionLost(Display*, void* lost) { *static_cast<bool*>(lost) = true; }

}  // namespace

// Takes screen coordinates, not offsets into the image; the pixels lie row by row. For an area at
// (100, 50) that is 20 wide, point (103, 52) is index 2 * 20 + 3 = 43.
Rgb Screenshot::At(Point point) const {
  if (!area_.Contains(point)) throw std::out_of_range("point outside the screenshot");
  return pixels_[static_cast<std::size_t>(point.y - area_.y) * area_.width + (point.x - area_.x)];
}

// Searches row by row from the top left and returns the first differing pixel in screen
// coordinates. The rectangle is first cut to the captured area, so At does not throw here. A
// rectangle wholly outside that area also gives std::nullopt, which then says nothing about its
// colour.
std::optional<Point> Screenshot::FindPixelNot(Rect rect, Rgb colour) const {
  const int left = std::max(rect.x, area_.x);
  const int top = std::max(rect.y, area_.y);
  const int right = std::min(rect.x + rect.width, area_.x + area_.width);
  const int bottom = std::min(rect.y + rect.height, area_.y + area_.height);
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if (!(At({x, y}) == colour)) return Point{x, y};
    }
  }
  return std::nullopt;
}

XSession::XSession(const std::string& display_name) {
  display_ = XOpenDisplay(display_name.c_str());
  if (display_ == nullptr) throw std::runtime_error("cannot open display " + display_name);
  // This handler and the next belong to the whole process and stay installed after the session
  // ends; the exit handler after them belongs to this connection.
  XSetErrorHandler(RecordError);
  XSetIOErrorHandler(IgnoreIOError);
  XSetIOErrorExitHandler(display_, NoteConnectionLost, &connection_lost_);
  // Writing to a server that has died raises SIGPIPE, which would end the test process.
  signal(SIGPIPE, SIG_IGN);
  int event_base, error_base, major, minor;
  if (!XTestQueryExtension(display_, &event_base, &error_base, &major, &minor)) {
    // The destructor does not run when a constructor throws, so the connection is closed by hand.
    XCloseDisplay(display_);
    throw std::runtime_error("the X server lacks XTEST");
  }
  root_ = DefaultRootWindow(display_);
  // Not mapped, so it does not show on the screen. It owns the clipboard in OwnClipboard and
  // receives the converted text in ConvertClipboard.
  own_window_ = XCreateSimpleWindow(display_, root_, 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(display_, own_window_, PropertyChangeMask);
  // With False as the last argument an atom is created if no client has named it yet, so the
  // comparisons made later do not meet None by accident.
  clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
  utf8_string_ = XInternAtom(display_, "UTF8_STRING", False);
  targets_ = XInternAtom(display_, "TARGETS", False);
  text_ = XInternAtom(display_, "TEXT", False);
  incr_ = XInternAtom(display_, "INCR", False);
  transfer_ = XInternAtom(display_, "E2E_TRANSFER", False);
  net_wm_name_ = XInternAtom(display_, "_NET_WM_NAME", False);
  wm_protocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
  wm_delete_window_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
  XSync(display_, False);
}

XSession::~XSession() {
  // The server drops a selection whose owner window is destroyed, so a clipboard still held here
  // becomes ownerless.
  XDestroyWindow(display_, own_window_);
  XCloseDisplay(display_);
}

Rect XSession::ScreenArea() const {
  const int screen = DefaultScreen(display_);
  return {0, 0, DisplayWidth(display_, screen), DisplayHeight(display_, screen)};
}

// Replaces the whole resource database on the root window. Xlib reads it when a client connects,
// so call this before starting the program that should see it; the XSync makes sure that the text
// is in place by then.
void XSession::SetResources(std::string_view text) {
  XChangeProperty(display_, root_, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(text.data()),
                  static_cast<int>(text.size()));
  XSync(display_, False);
}

// Both names are read under one trap: if the window vanishes between the two reads, neither is
// reported, rather than one of the pair.
WindowTitles XSession::Titles(Window window) {
  ErrorTrap trap(display_);
  WindowTitles titles{ReadStringProperty(display_, window, XA_WM_NAME),
                      ReadStringProperty(display_, window, net_wm_name_)};
  if (trap.Failed()) return {};
  return titles;
}

// IsViewable requires every ancestor to be mapped too, so a client inside an unmapped frame does
// not count. A window that no longer exists gives false as well, which WaitUntilGone relies on.
bool XSession::Viewable(Window window) {
  ErrorTrap trap(display_);
  XWindowAttributes attributes;
  const Status status = XGetWindowAttributes(display_, window, &attributes);
  if (trap.Failed() || status == 0) return false;
  return attributes.map_state == IsViewable;
}

// Lists the direct children in stacking order, bottom first. A window that has vanished gives an
// empty list, the same as one without children.
std::vector<Window> XSession::Children(Window window) {
  ErrorTrap trap(display_);
  Window root_return = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  std::vector<Window> found;
  if (XQueryTree(display_, window, &root_return, &parent, &children, &count) != 0 &&
      children != nullptr) {
    found.assign(children, children + count);
  }
  if (children != nullptr) XFree(children);
  if (trap.Failed()) return {};
  return found;
}

// Either property may match, byte for byte. A missing name equals no title, not even an empty one.
bool XSession::HasTitle(Window window, std::string_view title) {
  const WindowTitles titles = Titles(window);
  return titles.wm_name == title || titles.net_wm_name == title;
}

// Searches depth first, children before the window itself, down to `depth` levels below it. Among
// siblings the lowest in the stacking order is tried first.
std::optional<Window> XSession::TitledWithin(Window window, std::string_view title, int depth) {
  // The deepest titled window wins: a frame that repeats its client's title is not the client.
  if (depth > 0) {
    for (const Window child : Children(window)) {
      if (const std::optional<Window> found = TitledWithin(child, title, depth - 1)) return found;
    }
  }
  if (HasTitle(window, title)) return window;
  return std::nullopt;
}

// Gives at most one client for each child of the root, bottom of the stack first. Without a window
// manager the root's child is itself the client, and the search falls back to it when nothing
// inside bears the title. Visibility is judged on the client found, not on its frame.
std::vector<Window> XSession::TopLevelWindows(std::string_view title, Visibility which) {
  // Frames nest the client a few windows deep at most (openbox: frame, then a wrapper).
  constexpr int kFrameDepth = 3;
  std::vector<Window> found;
  for (const Window top : Children(root_)) {
    const std::optional<Window> client = TitledWithin(top, title, kFrameDepth);
    if (!client) continue;
    if (which == Visibility::kViewable && !Viewable(*client)) continue;
    found.push_back(*client);
  }
  return found;
}

// Climbs from parent to parent until the next step would be the root. For client, wrapper, frame,
// root it returns the frame; a window directly below the root is returned as its own frame. Each
// step has a fresh trap, so a window destroyed on the way gives std::nullopt.
std::optional<Window> XSession::FrameOf(Window client) {
  Window window = client;
  while (true) {
    ErrorTrap trap(display_);
    Window root_return = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    const Status status = XQueryTree(display_, window, &root_return, &parent, &children, &count);
    if (children != nullptr) XFree(children);
    if (trap.Failed() || status == 0) return std::nullopt;
    if (parent == root_) return window;
    window = parent;
  }
}

// The outer rectangle on the screen, border included. Attributes give a position relative to the
// parent, so the corner is translated to the root instead; a window's origin lies inside its
// border, hence the negative offset. Contents of 100 by 50 at (12, 32) with a border of 2 give
// {10, 30, 104, 54}.
std::optional<Rect> XSession::Geometry(Window window) {
  ErrorTrap trap(display_);
  XWindowAttributes attributes;
  int x = 0, y = 0;
  Window child;
  if (XGetWindowAttributes(display_, window, &attributes) == 0 ||
      !XTranslateCoordinates(display_, window, root_, -attributes.border_width,
                             -attributes.border_width, &x, &y, &child) ||
      trap.Failed()) {
    return std::nullopt;
  }
  return Rect{x, y, attributes.width + 2 * attributes.border_width,
              attributes.height + 2 * attributes.border_width};
}

// When several viewable windows bear the title, the lowest in the stacking order is returned;
// std::nullopt means none appeared within `limit`.
std::optional<Window> XSession::WaitForWindow(std::string_view title, milliseconds limit) {
  std::optional<Window> window;
  PollUntil(limit, [&] {
    const std::vector<Window> windows = TopLevelWindows(title, Visibility::kViewable);
    if (!windows.empty()) window = windows.front();
    return window.has_value();
  });
  return window;
}

// Gone means no longer viewable: an unmapped or iconified window satisfies this as much as a
// destroyed one.
bool XSession::WaitUntilGone(Window window, milliseconds limit) {
  return PollUntil(limit, [&] { return !Viewable(window); });
}

// Like Geometry but without the border, so its corner is the origin that ClickIn adds client
// points to.
std::optional<Rect> XSession::ClientArea(Window window) {
  ErrorTrap trap(display_);
  XWindowAttributes attributes;
  int x = 0, y = 0;
  Window child;
  if (XGetWindowAttributes(display_, window, &attributes) == 0 ||
      !XTranslateCoordinates(display_, window, root_, 0, 0, &x, &y, &child) || trap.Failed()) {
    return std::nullopt;
  }
  return Rect{x, y, attributes.width, attributes.height};
}

Rgb XSession::ToRgb(unsigned long pixel) {
  Visual* visual = DefaultVisual(display_, DefaultScreen(display_));
  if (visual->c_class == TrueColor || visual->c_class == DirectColor) {
    return {Channel(pixel, visual->red_mask), Channel(pixel, visual->green_mask),
            Channel(pixel, visual->blue_mask)};
  }
  // Here a pixel is an index into the colormap, and each lookup is a round trip to the server,
  // which is why Capture asks once per distinct value. The server answers with 16 bits per
  // channel; the upper 8 are kept.
  XColor colour{};
  colour.pixel = pixel;
  XQueryColor(display_, DefaultColormap(display_, DefaultScreen(display_)), &colour);
  return {static_cast<std::uint8_t>(colour.red >> 8), static_cast<std::uint8_t>(colour.green >> 8),
          static_cast<std::uint8_t>(colour.blue >> 8)};
}

// Cuts the area to the screen first, because XGetImage refuses a rectangle that reaches beyond the
// root. {-10, 0, 50, 20} becomes {0, 0, 40, 20}, and the Screenshot carries the cut area, so At
// throws for the points left out. An area wholly off the screen gives an empty Screenshot without
// asking the server.
Screenshot XSession::Capture(Rect area) {
  const Rect screen = ScreenArea();
  const int left = std::max(area.x, 0);
  const int top = std::max(area.y, 0);
  const int right = std::min(area.x + area.width, screen.width);
  const int bottom = std::min(area.y + area.height, screen.height);
  const Rect clipped{left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
  if (clipped.width == 0 || clipped.height == 0) return Screenshot(clipped, {});

  XImage* image = XGetImage(display_, root_, clipped.x, clipped.y, clipped.width, clipped.height,
                            AllPlanes, ZPixmap);
  if (image == nullptr) throw std::runtime_error("XGetImage failed");
  std::vector<Rgb> pixels;
  pixels.reserve(static_cast<std::size_t>(clipped.width) * clipped.height);
  // Tests poll whole images every few milliseconds, and a form shows few distinct values in
  // long runs: the last value's colour is kept, and the rest looked up once each. A 32-bit
  // image in the machine's own byte order is read straight from its rows.
  const bool direct =
      image->bits_per_pixel == 32 &&
      image->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
  // As XGetPixel does, only the bits of the depth count.
  const unsigned long depth_mask = image->depth >= 32 ? 0xFFFFFFFFul : (1ul << image->depth) - 1;
  std::map<unsigned long, Rgb> known;
  unsigned long last_pixel = 0;
  Rgb last_colour;
  // Zero is a valid pixel value, so last_pixel alone cannot say that nothing has been seen yet; a
  // first pixel of 0 would otherwise take the unset last_colour.
  bool have_last = false;
  for (int y = 0; y < clipped.height; ++y) {
    // Rows are stepped by bytes_per_line, since a row may be padded beyond its pixels.
    const char* row = image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line;
    for (int x = 0; x < clipped.width; ++x) {
      unsigned long pixel;
      if (direct) {
        std::uint32_t value;
        std::memcpy(&value, row + static_cast<std::ptrdiff_t>(x) * 4, sizeof value);
        pixel = value & depth_mask;
      } else {
        pixel = XGetPixel(image, x, y);
      }
      if (!have_last || pixel != last_pixel) {
        auto entry = known.find(pixel);
        if (entry == known.end()) entry = known.emplace(pixel, ToRgb(pixel)).first;
        last_pixel = pixel;
        last_colour = entry->second;
        have_last = true;
      }
      pixels.push_back(last_colour);
    }
  }
  XDestroyImage(image);
  return Screenshot(clipped, std::move(pixels));
}

// Costs a whole capture per call, so take one Capture to compare many points. A point off the
// screen makes At throw std::out_of_range.
Rgb XSession::PixelAt(Point point) { return Capture({point.x, point.y, 1, 1}).At(point); }

// XTEST input passes through the server like a real device's, including grabs. The XSync ensures
// the server has processed it, not that the program has reacted, so callers still have to wait for
// the effect.
void XSession::MovePointer(Point point) {
  XTestFakeMotionEvent(display_, DefaultScreen(display_), point.x, point.y, CurrentTime);
  XSync(display_, False);
}

void XSession::Click(Point point, unsigned int button) {
  MovePointer(point);
  XTestFakeButtonEvent(display_, button, True, CurrentTime);
  XTestFakeButtonEvent(display_, button, False, CurrentTime);
  XSync(display_, False);
}

// The position is looked up at the time of the click. The click goes to whatever lies on top at
// that point, so a covered window does not receive it.
void XSession::ClickIn(Window window, Point client_point, unsigned int button) {
  const std::optional<Rect> client = ClientArea(window);
  if (!client) throw std::runtime_error("clicking into a window that is gone");
  Click({client->x + client_point.x, client->y + client_point.y}, button);
}

void XSession::PressKeyCode(KeyCode key, std::initializer_list<KeySym> held) {
  std::vector<KeyCode> held_codes;
  for (KeySym modifier : held) {
    const KeyCode code = XKeysymToKeycode(display_, modifier);
    if (code == 0) throw std::runtime_error("no key for a held keysym");
    held_codes.push_back(code);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
  }
  XTestFakeKeyEvent(display_, key, True, CurrentTime);
  XTestFakeKeyEvent(display_, key, False, CurrentTime);
  // Released in reverse order, as fingers would: Control and Shift go down in that order, then the
  // key goes down and up, then Shift and Control come up.
  for (auto code = held_codes.rbegin(); code != held_codes.rend(); ++code) {
    XTestFakeKeyEvent(display_, *code, False, CurrentTime);
  }
  XSync(display_, False);
}

// Finds the key that bears the keysym at any shift level and adds no modifier itself: XK_A presses
// the same key as XK_a, so a caller wanting the capital passes Shift in `held`.
void XSession::PressKey(KeySym key, std::initializer_list<KeySym> held) {
  const KeyCode code = XKeysymToKeycode(display_, key);
  if (code == 0) throw std::runtime_error(std::string("no key for keysym ") + XKeysymToString(key));
  PressKeyCode(code, held);
}

void XSession::TypeText(std::string_view text) {
  for (const char character : text) {
    const auto byte = static_cast<unsigned char>(character);
    if (character != '\n' && (byte < 0x20 || byte > 0x7e)) {
      throw std::runtime_error("TypeText takes printable ASCII and '\\n' only");
    }
    // Printable ASCII keysyms are the characters' own codes.
    const KeySym key = character == '\n' ? XK_Return : KeySym{byte};
    const KeyCode code = XKeysymToKeycode(display_, key);
    if (code == 0) throw std::runtime_error(std::string("no key types '") + character + "'");
    // A character on the key's first level needs no modifier; any other is taken to be on the
    // Shift level. For 'A' the first level holds 'a', so Shift is held.
    if (XkbKeycodeToKeysym(display_, code, 0, 0) == key) {
      PressKeyCode(code, {});
    } else {
      PressKeyCode(code, {XK_Shift_L});
    }
  }
}

// Binds `key` to a key code that has no keysyms, for characters the layout lacks, and returns that
// code for PressKeyCode. The search runs from the highest code down. The mapping belongs to the
// server, so all clients see the change, and it lasts until someone resets it, as TypeKeysym does.
KeyCode XSession::LendKeysym(KeySym key) {
  int first = 0;
  int last = 0;
  XDisplayKeycodes(display_, &first, &last);
  int per_code = 0;
  KeySym* map =
      XGetKeyboardMapping(display_, static_cast<KeyCode>(first), last - first + 1, &per_code);
  KeyCode spare = 0;
  for (int code = last; code >= first && spare == 0; --code) {
    // The table holds per_code entries for each code: with first = 8 and per_code = 7, code 10
    // starts at entry 14.
    const KeySym* syms = map + static_cast<std::ptrdiff_t>(code - first) * per_code;
    if (std::all_of(syms, syms + per_code, [](KeySym sym) { return sym == NoSymbol; })) {
      spare = static_cast<KeyCode>(code);
    }
  }
  XFree(map);
  if (spare == 0) throw std::runtime_error("the keyboard has no spare key code");
  KeySym lent = key;
  XChangeKeyboardMapping(display_, spare, 1, &lent, 1);
  XSync(display_, False);
  return spare;
}

void XSession::TypeKeysym(KeySym key) {
  const KeyCode spare = LendKeysym(key);
  PressKeyCode(spare, {});
  // Clearing the binding makes the code spare again; otherwise each call would use one up until
  // LendKeysym found none.
  KeySym none = NoSymbol;
  XChangeKeyboardMapping(display_, spare, 1, &none, 1);
  XSync(display_, False);
}

// Sets the focus directly, without asking a window manager. The server refuses a window that is
// not viewable; RecordError merely notes that, so the caller gets no sign of it.
void XSession::Focus(Window window) {
  XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
  XSync(display_, False);
}

// Sends the client the message a window manager sends for its close box. The program decides what
// to do with it, so the window may stay; WaitUntilGone tells the outcome. With an empty event mask
// the event goes to the client that created the window.
void XSession::RequestClose(Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = wm_protocols_;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(wm_delete_window_);
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &event);
  XSync(display_, False);
}

// Handles what has arrived and returns without blocking. Nothing serves the clipboard in the
// background: other programs get their answers only while this runs, so the clipboard waits call
// it on every poll.
void XSession::PumpEvents() {
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    switch (event.type) {
      case SelectionRequest:
        AnswerSelectionRequest(event.xselectionrequest);
        break;
      case SelectionClear:
        if (event.xselectionclear.selection == clipboard_) clipboard_owned_ = false;
        break;
      case SelectionNotify:
        if (event.xselection.requestor == own_window_) selection_notify_ = event.xselection;
        break;
      default:
        break;
    }
  }
}

// Answers every request, with a refusal if the clipboard is not ours or the target is not offered,
// so that the requestor does not wait in vain. The property is written before the notification
// goes out, because the requestor reads it on receiving that.
void XSession::AnswerSelectionRequest(const XSelectionRequestEvent& request) {
  XEvent reply = SelectionReplyTo(request);
  // Obsolete clients leave the property None; the target is then the property to use.
  const Atom property = request.property != None ? request.property : request.target;
  if (request.selection == clipboard_ && clipboard_owned_) {
    if (request.target == targets_) {
      // Format 32 data is passed to Xlib as an array of longs, which Atom matches; the 4 below
      // counts items, not bytes, and must follow this list.
      const Atom offered[] = {targets_, utf8_string_, XA_STRING, text_};
      XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(offered), 4);
      reply.xselection.property = property;
    } else if (request.target == utf8_string_ || request.target == XA_STRING ||
               request.target == text_) {
      // TEXT lets the owner choose the encoding and is not itself a type for data, so the reply
      // names the one chosen, UTF8_STRING.
      const Atom type = request.target == text_ ? utf8_string_ : request.target;
      XChangeProperty(display_, request.requestor, property, type, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(clipboard_text_.data()),
                      static_cast<int>(clipboard_text_.size()));
      reply.xselection.property = property;
      // Only handing over text counts as a read; a program that merely asks for TARGETS does not
      // satisfy WaitForClipboardRead.
      ++clipboard_reads_;
    }
  }
  XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
  XFlush(display_);
}

void XSession::OwnClipboard(std::string text) {
  // Events from an earlier ownership (a SelectionClear on its way) must not count against
  // the new one.
  XSync(display_, False);
  PumpEvents();
  clipboard_text_ = std::move(text);
  clipboard_reads_ = 0;
  XSetSelectionOwner(display_, clipboard_, own_window_, CurrentTime);
  // XSetSelectionOwner has no reply, so the server is asked who owns the selection now.
  clipboard_owned_ = XGetSelectionOwner(display_, clipboard_) == own_window_;
  if (!clipboard_owned_) throw std::runtime_error("cannot take the clipboard");
}

// Counts reads since the last OwnClipboard, so one already handled before this call satisfies it
// at once.
bool XSession::WaitForClipboardRead(milliseconds limit) {
  return PollUntil(limit, [this] {
    PumpEvents();
    return clipboard_reads_ > 0;
  });
}

bool XSession::WaitForClipboardTaken(milliseconds limit) {
  return PollUntil(limit, [this] {
    PumpEvents();
    return !clipboard_owned_;
  });
}

// Asks the owner for UTF-8 text, waits for its notification, then reads the property it filled.
// std::nullopt covers no answer in time, a refusal, no owner at all and data that is not 8-bit. If
// this session owns the clipboard, the request is answered by its own PumpEvents during the wait.
std::optional<std::string> XSession::ConvertClipboard(milliseconds limit) {
  PumpEvents();
  // Reset after pumping, so an answer to an earlier request that is already queued is not taken
  // for this one. Deleting the property likewise keeps old text from being read as new.
  selection_notify_.reset();
  XDeleteProperty(display_, own_window_, transfer_);
  XConvertSelection(display_, clipboard_, utf8_string_, transfer_, own_window_, CurrentTime);
  XFlush(display_);
  const bool answered = PollUntil(limit, [this] {
    PumpEvents();
    return selection_notify_.has_value();
  });
  if (!answered || selection_notify_->property == None) return std::nullopt;

  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long bytes_after = 0;
  unsigned char* data = nullptr;
  // The True argument deletes the property once it has been read completely.
  XGetWindowProperty(display_, own_window_, transfer_, 0, LONG_MAX / 4, True, AnyPropertyType,
                     &type, &format, &items, &bytes_after, &data);
  std::optional<std::string> text;
  if (type == incr_) {
    if (data != nullptr) XFree(data);
    throw std::runtime_error("the clipboard owner sent its text in pieces (INCR)");
  }
  if (format == 8) text.emplace(reinterpret_cast<const char*>(data), items);
  if (data != nullptr) XFree(data);
  return text;
}

// Takes the clipboard with a marker text first, so that a copy shows as loss of ownership even if
// the copied text equals what was there before. If nobody takes it within `limit`, the marker is
// returned instead of an exception.
std::string XSession::TextCopiedBy(const std::function<void()>& copy, milliseconds limit) {
  OwnClipboard(std::string(kClipboardUntouched));
  copy();
  if (!WaitForClipboardTaken(limit)) return std::string(kClipboardUntouched);
  const std::optional<std::string> text = ConvertClipboard();
  if (!text) throw std::runtime_error("the clipboard owner did not hand over its text");
  return *text;
}

// Clicks to focus the field, selects all and copies. This changes the program's focus and
// selection and replaces the clipboard; a field that copies nothing yields kClipboardUntouched
// after the full `limit`.
std::string XSession::ReadField(Window window, Point client_point, milliseconds limit) {
  return TextCopiedBy(
      [&] {
        ClickIn(window, client_point);
        PressKey(XK_a, {XK_Control_L});
        PressKey(XK_c, {XK_Control_L});
      },
      limit);
}

}  // namespace test_support
