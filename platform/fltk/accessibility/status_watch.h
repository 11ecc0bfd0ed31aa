// Watches the desktop's accessibility status (org.a11y.Status IsEnabled and ScreenReaderEnabled,
// on the session bus) without loading any library: a few D-Bus messages written and read here
// over the session bus's socket, served from the toolkit's loop. Nothing is activated: the bus
// launcher is asked only when it is already there, and followed as it comes and goes.
//
// Sections: the session bus's address; writing messages; reading messages; the watch itself.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::fltk::accessibility {

// The session bus's socket: from DBUS_SESSION_BUS_ADDRESS, or the standard place
// ($XDG_RUNTIME_DIR/bus) when that is a socket; empty when there is none.
std::string SessionBusSocket();

namespace dbus_wire {
struct Call;
struct Message;
}  // namespace dbus_wire

// One watch over one connection to the session bus, served from the toolkit's loop.
class StatusWatch {
 public:
  StatusWatch() = default;
  // Closes the connection; `on_enabled` is not run after.
  ~StatusWatch();
  StatusWatch(const StatusWatch&) = delete;
  StatusWatch& operator=(const StatusWatch&) = delete;

  // Starts watching; `on_enabled` runs once, from the toolkit's loop, the first time either
  // property is true. Returns false (and watches nothing) when the session bus cannot be
  // reached. Once per watch.
  bool Start(std::function<void()> on_enabled);

 private:
  static void OnReadable(int socket, void* watch);
  static void Finish(void* watch);
  void Close();
  void Stop();
  bool Send(const std::string& bytes);
  bool SendCall(const dbus_wire::Call& call);
  bool ReadStatus();
  bool StartSession();
  bool Handle(const dbus_wire::Message& message);
  bool Receive();

  int socket_ = -1;
  bool authenticated_ = false;
  std::string received_;
  unsigned next_serial_ = 1;
  // The serials of the status reads in flight; a reply to an older one is still read.
  std::vector<unsigned> reads_;
  std::function<void()> on_enabled_;
  bool over_ = false;
  bool enabled_ = false;
};

// The parts of the D-Bus wire format the watch uses, little-endian, exposed for tests.
namespace dbus_wire {

// The socket path of a "unix:path=..." or "unix:abstract=..." address (an abstract name starts
// with '\0'); empty when the address names no such socket.
std::string SocketPath(std::string_view address);

struct Call {
  std::string_view destination;
  std::string_view path;
  std::string_view interface;
  std::string_view member;
  std::vector<std::string_view> strings;  // the body: that many strings, signature "s..."
  bool no_auto_start = false;
};
std::string Marshal(const Call& call, unsigned serial);

enum class MessageType { kInvalid = 0, kCall = 1, kReturn = 2, kError = 3, kSignal = 4 };

struct Message {
  MessageType type = MessageType::kInvalid;
  unsigned reply_serial = 0;
  std::string signature;
  std::string_view body;
};

// The length of the first whole message in `bytes`: 0 while more bytes are needed, -1 when they
// cannot be a message (the connection is then given up).
long MessageLength(std::string_view bytes);
// Parses a whole message (MessageLength bytes); type kInvalid when it is malformed.
Message Parse(std::string_view message);
// The boolean inside a reply of signature "v" holding a "b"; false for anything else.
bool VariantBoolean(const Message& reply);

}  // namespace dbus_wire
}  // namespace platform::fltk::accessibility
