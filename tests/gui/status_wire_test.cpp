// The few D-Bus messages the program writes and reads itself to watch the desktop's
// accessibility status: what it sends must be a well-formed message a bus accepts, and what it
// reads must be taken apart right, or refused, whatever the bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/fltk/accessibility/status_watch.h"

namespace {

namespace wire = platform::fltk::accessibility::dbus_wire;

TEST(StatusWire, SocketPathReadsUnixAddresses) {
  struct Case {
    std::string_view address;
    std::string path;
  };
  const Case kCases[] = {
      {"unix:path=/run/user/1000/bus", "/run/user/1000/bus"},
      {"unix:path=/tmp/bus,guid=0123abcd", "/tmp/bus"},
      {"unix:guid=0123abcd,path=/tmp/bus", "/tmp/bus"},
      {"unix:path=/tmp/a%2cb", "/tmp/a,b"},
      {"unix:abstract=/tmp/dbus-XYZ,guid=1", std::string(1, '\0') + "/tmp/dbus-XYZ"},
      {"unix:tmpdir=/tmp", ""},
      {"tcp:host=127.0.0.1,port=4000", ""},
      {"", ""},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(std::string(test.address));
    EXPECT_EQ(wire::SocketPath(test.address), test.path);
  }
}

std::uint32_t Uint32At(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, &bytes[at], 4);
  return value;
}

TEST(StatusWire, AMarshalledCallIsOneWholeMessageWithItsBody) {
  const std::string message = wire::Marshal({"org.a11y.Bus",
                                             "/org/a11y/bus",
                                             "org.freedesktop.DBus.Properties",
                                             "Get",
                                             {"org.a11y.Status", "IsEnabled"},
                                             true},
                                            7);
  ASSERT_GE(message.size(), 16u);
  EXPECT_EQ(message[0], 'l');
  EXPECT_EQ(message[1], 1);    // a method call
  EXPECT_EQ(message[2], 0x2);  // no auto-start
  EXPECT_EQ(message[3], 1);
  EXPECT_EQ(Uint32At(message, 8), 7u);
  EXPECT_EQ(wire::MessageLength(message), static_cast<long>(message.size()));
  // Every shorter prefix asks for more bytes.
  for (std::size_t size = 0; size < message.size(); ++size) {
    ASSERT_EQ(wire::MessageLength(std::string_view(message).substr(0, size)), 0) << size;
  }
  const wire::Message parsed = wire::Parse(message);
  EXPECT_EQ(parsed.type, wire::MessageType::kCall);
  EXPECT_EQ(parsed.signature, "ss");
  // The body starts on an 8-byte boundary and holds the two strings, each length-prefixed and
  // ending in a zero byte.
  EXPECT_EQ((message.size() - parsed.body.size()) % 8, 0u);
  const std::string expected_body = std::string("\x0f\0\0\0", 4) + "org.a11y.Status" +
                                    std::string(1, '\0') + std::string("\x09\0\0\0", 4) +
                                    "IsEnabled" + std::string(1, '\0');
  EXPECT_EQ(parsed.body, expected_body);
}

// A method return with REPLY_SERIAL and SIGNATURE "v", holding a boolean.
std::string BooleanReply(std::uint32_t reply_serial, std::uint32_t value) {
  std::string message = {'l', 2, 0, 1};
  const auto put = [&message](std::uint32_t number) {
    message.append(reinterpret_cast<const char*>(&number), 4);
  };
  put(8);   // body length
  put(41);  // serial
  put(15);  // header fields length
  message += std::string("\x05\x01u\0", 4);
  put(reply_serial);
  message += std::string("\x08\x01g\0\x01v\0", 7);
  message += '\0';  // padding to 8
  message += std::string(
      "\x01"
      "b\0\0",
      4);
  put(value);
  return message;
}

TEST(StatusWire, ABooleanReplyIsReadWithTheSerialItAnswers) {
  for (const std::uint32_t value : {0u, 1u}) {
    const std::string reply = BooleanReply(12, value);
    ASSERT_EQ(wire::MessageLength(reply), static_cast<long>(reply.size()));
    const wire::Message parsed = wire::Parse(reply);
    EXPECT_EQ(parsed.type, wire::MessageType::kReturn);
    EXPECT_EQ(parsed.reply_serial, 12u);
    EXPECT_EQ(wire::VariantBoolean(parsed), value == 1);
  }
}

TEST(StatusWire, BytesThatAreNoMessageAreRefused) {
  std::string big_endian = BooleanReply(1, 1);
  big_endian[0] = 'B';
  EXPECT_EQ(wire::MessageLength(big_endian), -1);
  std::string wrong_version = BooleanReply(1, 1);
  wrong_version[3] = 2;
  EXPECT_EQ(wire::MessageLength(wrong_version), -1);
  std::string huge = BooleanReply(1, 1);
  huge[7] = 0x7f;  // a body of about 2 GiB
  EXPECT_EQ(wire::MessageLength(huge), -1);
  std::string unknown_type = BooleanReply(1, 1);
  unknown_type[1] = 9;
  EXPECT_EQ(wire::Parse(unknown_type).type, wire::MessageType::kInvalid);
  // A header field whose string runs past the fields.
  std::string overrun = BooleanReply(1, 1);
  overrun[12] = 6;
  EXPECT_EQ(wire::Parse(overrun).type, wire::MessageType::kInvalid);
  // A reply of another signature is no boolean.
  std::string other = BooleanReply(1, 1);
  other[29] = 's';
  EXPECT_FALSE(wire::VariantBoolean(wire::Parse(other)));
}

}  // namespace
