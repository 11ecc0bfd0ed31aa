// Sections: the wire format (addresses, writing a call, reading a message), then the watch (the
// connection, the status reads, the toolkit's descriptor callback).
#include "platform/fltk/accessibility/status_watch.h"

#include <FL/Fl.H>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/fltk/toolkit_entry.h"

namespace platform::fltk::accessibility {
namespace dbus_wire {
namespace {

// Reads what the session bus's address says, key by key: "unix:path=/run/user/0/bus,guid=...".
std::string AddressValue(std::string_view address, std::string_view key) {
  const std::string needle = std::string(key) + "=";
  std::size_t at = address.find(needle);
  while (at != std::string_view::npos && at != 0 && address[at - 1] != ':' &&
         address[at - 1] != ',') {
    at = address.find(needle, at + 1);
  }
  if (at == std::string_view::npos) return {};
  const std::string_view value = address.substr(at + needle.size());
  std::string decoded;
  for (std::size_t i = 0; i < value.size() && value[i] != ',' && value[i] != ';'; ++i) {
    // Addresses escape bytes as %XX.
    if (value[i] == '%' && i + 2 < value.size()) {
      decoded +=
          static_cast<char>(std::strtol(std::string(value.substr(i + 1, 2)).c_str(), nullptr, 16));
      i += 2;
    } else {
      decoded += value[i];
    }
  }
  return decoded;
}

class Writer {
 public:
  void Align(std::size_t boundary) {
    while (bytes_.size() % boundary != 0) bytes_ += '\0';
  }
  void Byte(char value) { bytes_ += value; }
  void Uint32(std::uint32_t value, std::size_t at) { std::memcpy(&bytes_[at], &value, 4); }
  void Uint32(std::uint32_t value) {
    Align(4);
    bytes_.append(4, '\0');
    Uint32(value, bytes_.size() - 4);
  }
  void String(std::string_view text) {
    Uint32(static_cast<std::uint32_t>(text.size()));
    bytes_ += text;
    bytes_ += '\0';
  }
  void Signature(std::string_view text) {
    Byte(static_cast<char>(text.size()));
    bytes_ += text;
    bytes_ += '\0';
  }
  // A header field: code, then a variant of one basic type.
  void Field(char code, char type, std::string_view value) {
    Align(8);
    Byte(code);
    Signature(std::string_view(&type, 1));
    if (type == 'g') {
      Signature(value);
    } else {
      String(value);
    }
  }
  std::size_t Size() const { return bytes_.size(); }
  std::string Take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

// A cursor over a message's bytes, with alignment counted from the message's start.
class Reader {
 public:
  explicit Reader(std::string_view bytes, std::size_t at = 0) : bytes_(bytes), at_(at) {}
  bool Align(std::size_t boundary) {
    at_ = (at_ + boundary - 1) / boundary * boundary;
    return at_ <= bytes_.size();
  }
  bool Byte(unsigned char& value) {
    if (at_ + 1 > bytes_.size()) return false;
    value = static_cast<unsigned char>(bytes_[at_++]);
    return true;
  }
  bool Uint32(std::uint32_t& value) {
    if (!Align(4) || at_ + 4 > bytes_.size()) return false;
    std::memcpy(&value, &bytes_[at_], 4);
    at_ += 4;
    return true;
  }
  bool String(std::string_view& value) {
    std::uint32_t length = 0;
    if (!Uint32(length) || length >= bytes_.size() - at_) return false;
    value = bytes_.substr(at_, length);
    at_ += length + 1;
    return true;
  }
  bool Signature(std::string_view& value) {
    unsigned char length = 0;
    if (!Byte(length) || static_cast<std::size_t>(length) >= bytes_.size() - at_) return false;
    value = bytes_.substr(at_, length);
    at_ += length + 1u;
    return true;
  }
  std::size_t At() const { return at_; }

 private:
  std::string_view bytes_;
  std::size_t at_;
};

constexpr std::size_t kFixedHeader = 16;
// Anything longer is not a reply to us; the bus limits messages to 128 MiB anyway.
constexpr std::uint32_t kLongestMessage = 1u << 20;

}  // namespace

std::string SocketPath(std::string_view address) {
  if (!address.starts_with("unix:")) return {};
  std::string path = AddressValue(address, "path");
  if (!path.empty()) return path;
  const std::string abstract = AddressValue(address, "abstract");
  return abstract.empty() ? std::string() : std::string(1, '\0') + abstract;
}

std::string Marshal(const Call& call, unsigned serial) {
  Writer message;
  message.Byte('l');
  message.Byte(static_cast<char>(MessageType::kCall));
  message.Byte(call.no_auto_start ? 0x2 : 0);
  message.Byte(1);
  message.Uint32(0);  // the body's length, filled in below
  message.Uint32(serial);
  message.Uint32(0);  // the header fields' length, filled in below
  const std::size_t fields_start = message.Size();
  message.Field(1, 'o', call.path);
  if (!call.interface.empty()) message.Field(2, 's', call.interface);
  message.Field(3, 's', call.member);
  message.Field(6, 's', call.destination);
  if (!call.strings.empty()) message.Field(8, 'g', std::string(call.strings.size(), 's'));
  message.Uint32(static_cast<std::uint32_t>(message.Size() - fields_start), 12);
  message.Align(8);
  const std::size_t body_start = message.Size();
  for (const std::string_view text : call.strings) message.String(text);
  message.Uint32(static_cast<std::uint32_t>(message.Size() - body_start), 4);
  return message.Take();
}

long MessageLength(std::string_view bytes) {
  if (bytes.size() < kFixedHeader) return 0;
  if (bytes[0] != 'l' || bytes[3] != 1) return -1;
  std::uint32_t body = 0;
  std::uint32_t fields = 0;
  std::memcpy(&body, &bytes[4], 4);
  std::memcpy(&fields, &bytes[12], 4);
  if (body > kLongestMessage || fields > kLongestMessage) return -1;
  const std::size_t header = (kFixedHeader + fields + 7) / 8 * 8;
  const std::size_t total = header + body;
  return bytes.size() < total ? 0 : static_cast<long>(total);
}

Message Parse(std::string_view bytes) {
  Message message;
  const long length = MessageLength(bytes);
  if (length <= 0) return message;
  bytes = bytes.substr(0, static_cast<std::size_t>(length));
  std::uint32_t fields_length = 0;
  std::memcpy(&fields_length, &bytes[12], 4);
  const std::size_t fields_end = kFixedHeader + fields_length;
  Reader fields(bytes.substr(0, fields_end), kFixedHeader);
  while (fields.Align(8) && fields.At() < fields_end) {
    unsigned char code = 0;
    std::string_view type;
    if (!fields.Byte(code) || !fields.Signature(type) || type.size() != 1) return {};
    std::string_view text;
    std::uint32_t number = 0;
    const bool read = type[0] == 'u'   ? fields.Uint32(number)
                      : type[0] == 'g' ? fields.Signature(text)
                                       : fields.String(text);
    if (!read) return {};
    if (code == 5) message.reply_serial = number;
    if (code == 8) message.signature = std::string(text);
  }
  const unsigned char type = static_cast<unsigned char>(bytes[1]);
  if (type < 1 || type > 4) return {};
  message.type = static_cast<MessageType>(type);
  message.body = bytes.substr((fields_end + 7) / 8 * 8);
  return message;
}

bool VariantBoolean(const Message& reply) {
  if (reply.type != MessageType::kReturn || reply.signature != "v") return false;
  Reader body(reply.body);
  std::string_view type;
  std::uint32_t value = 0;
  return body.Signature(type) && type == "b" && body.Uint32(value) && value == 1;
}

}  // namespace dbus_wire

namespace {

using dbus_wire::Call;
using dbus_wire::Message;
using dbus_wire::MessageType;

constexpr std::string_view kBusName = "org.a11y.Bus";
constexpr std::string_view kBusPath = "/org/a11y/bus";
constexpr std::string_view kStatusInterface = "org.a11y.Status";
constexpr std::string_view kProperties = "org.freedesktop.DBus.Properties";
constexpr std::string_view kDaemon = "org.freedesktop.DBus";

}  // namespace

StatusWatch::~StatusWatch() {
  Fl::remove_timeout(Finish, this);
  Close();
}

void StatusWatch::Close() {
  if (socket_ < 0) return;
  Fl::remove_fd(socket_);
  close(socket_);
  socket_ = -1;
}

// The toolkit walks its descriptor list while it calls descriptor callbacks, so the descriptor
// goes (and whatever the status starts, starts) from a timeout after the callback.
void StatusWatch::Finish(void* data) {
  auto* watch = static_cast<StatusWatch*>(data);
  CallFromToolkit([watch] {
    watch->Close();
    if (!watch->enabled_) return;
    std::function<void()> on_enabled = std::move(watch->on_enabled_);
    on_enabled();
  });
}

void StatusWatch::Stop() {
  if (over_) return;
  over_ = true;
  Fl::add_timeout(0.0, Finish, this);
}

bool StatusWatch::Send(const std::string& bytes) {
  // The messages are small and the socket is fresh: a short write means a bus in trouble, and
  // the watch gives up rather than wait for it.
  return send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
         static_cast<ssize_t>(bytes.size());
}

bool StatusWatch::SendCall(const Call& call) {
  return Send(dbus_wire::Marshal(call, next_serial_++));
}

// Both properties are read; either one true is enough.
bool StatusWatch::ReadStatus() {
  for (const std::string_view property : {"IsEnabled", "ScreenReaderEnabled"}) {
    reads_.push_back(next_serial_);
    if (!SendCall({kBusName, kBusPath, kProperties, "Get", {kStatusInterface, property}, true})) {
      return false;
    }
  }
  return true;
}

bool StatusWatch::StartSession() {
  std::string rules[] = {
      "type='signal',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
      "path='/org/a11y/bus',arg0='org.a11y.Status'",
      "type='signal',sender='org.freedesktop.DBus',member='NameOwnerChanged',"
      "arg0='org.a11y.Bus'"};
  if (!Send("BEGIN\r\n")) return false;
  if (!SendCall({kDaemon, "/org/freedesktop/DBus", kDaemon, "Hello", {}})) return false;
  for (const std::string& rule : rules) {
    if (!SendCall({kDaemon, "/org/freedesktop/DBus", kDaemon, "AddMatch", {rule}})) return false;
  }
  return ReadStatus();
}

// What the bus said: a status read answered, or a change (of the status, or of the launcher's
// presence) after which the status is read again.
bool StatusWatch::Handle(const Message& message) {
  if (message.type == MessageType::kSignal) return ReadStatus();
  if (message.type != MessageType::kReturn) return true;
  const auto read = std::find(reads_.begin(), reads_.end(), message.reply_serial);
  if (read == reads_.end()) return true;
  reads_.erase(read);
  if (!dbus_wire::VariantBoolean(message)) return true;
  enabled_ = true;
  return false;
}

// Returns false once the watch is over (given up, or its work done).
bool StatusWatch::Receive() {
  char buffer[4096];
  const ssize_t count = recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT);
  if (count == 0) return false;
  if (count < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
  received_.append(buffer, static_cast<std::size_t>(count));
  if (!authenticated_) {
    const std::size_t line_end = received_.find("\r\n");
    if (line_end == std::string::npos) return received_.size() < 512;
    if (!received_.starts_with("OK ")) return false;
    received_.erase(0, line_end + 2);
    authenticated_ = true;
    if (!StartSession()) return false;
  }
  while (true) {
    const long length = dbus_wire::MessageLength(received_);
    if (length < 0) return false;
    if (length == 0) return true;
    const Message message = dbus_wire::Parse(received_);
    if (message.type == MessageType::kInvalid || !Handle(message)) return false;
    received_.erase(0, static_cast<std::size_t>(length));
  }
}

void StatusWatch::OnReadable(int, void* data) {
  auto* watch = static_cast<StatusWatch*>(data);
  CallFromToolkit([watch] {
    if (!watch->over_ && !watch->Receive()) watch->Stop();
  });
}

std::string SessionBusSocket() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return dbus_wire::SocketPath(address);
  // Without an address, GLib and libdbus look at the standard place; anything else would have
  // them launch a whole bus stack of their own.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return {};
  std::string path = std::string(runtime) + "/bus";
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) ? path : std::string();
}

bool StatusWatch::Start(std::function<void()> on_enabled) {
  if (socket_ >= 0 || over_) return false;
  const std::string path = SessionBusSocket();
  if (path.empty() || path.size() >= sizeof(sockaddr_un::sun_path)) return false;
  const int socket_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket_fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() +
                                             (path[0] == '\0' ? 0 : 1));
  // A local socket connects at once or not at all. The toolkit's select() cannot watch
  // descriptors from 1024 up.
  if (connect(socket_fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
      socket_fd >= FD_SETSIZE) {
    close(socket_fd);
    return false;
  }
  socket_ = socket_fd;
  on_enabled_ = std::move(on_enabled);
  // The bus knows who we are from the socket; EXTERNAL names the same user, in hex digits.
  char uid[32];
  std::snprintf(uid, sizeof uid, "%u", static_cast<unsigned>(getuid()));
  std::string hex_uid;
  for (const char* digit = uid; *digit != '\0'; ++digit) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(*digit));
    hex_uid += pair;
  }
  if (!Send(std::string(1, '\0') + "AUTH EXTERNAL " + hex_uid + "\r\n")) {
    close(socket_);
    socket_ = -1;
    return false;
  }
  Fl::add_fd(socket_, FL_READ, OnReadable, this);
  return true;
}

}  // namespace platform::fltk::accessibility
