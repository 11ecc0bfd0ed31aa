#include "platform/text/single_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace platform {
namespace {

TEST(SingleLineText, LineBreaksAndTabsBecomeOneSpaceEach) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  constexpr Case kCases[] = {
      {"one\ntwo", "one two"},        {"one\r\ntwo", "one two"},  // a Windows line end is one break
      {"one\rtwo", "one two"},        {"one\n\ntwo", "one  two"},  // an empty line keeps its break
      {"one\r\n\r\ntwo", "one  two"}, {"\r\r\n", "  "},           {"a\tb", "a b"},
      {"a\vb\fc", "a b c"},           {"a\u0085b", "a b"},  // NEL
      {"a\u2028b\u2029c", "a b c"},   {"12:00\n", "12:00 "},      {"", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(SingleLineText(c.text), c.expected);
  }
}

TEST(SingleLineText, DropsEveryOtherControlCharacter) {
  // The whole C0 and C1 ranges and DEL, each between two letters.
  for (char32_t c = 0; c <= 0x9F; ++c) {
    if (c >= 0x20 && c < 0x7F) continue;
    SCOPED_TRACE(static_cast<unsigned>(c));
    std::string text = "a";
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else {
      text += static_cast<char>(0xC2);
      text += static_cast<char>(c);
    }
    text += "b";
    const bool breaks =
        c == U'\n' || c == U'\r' || c == U'\t' || c == U'\v' || c == U'\f' || c == 0x85;
    EXPECT_EQ(SingleLineText(text), breaks ? "a b" : "ab");
  }
}

TEST(SingleLineText, KeepsPrintableTextAndIllFormedBytes) {
  constexpr std::string_view kKept[] = {
      "plain ASCII ~!@#$%^&*()",
      "čā€—",
      "漢字",
      "a\U0001F600b",
      "\u00A0\u00AD",  // no-break space and soft hyphen are not control characters
      "a\xFF"
      "b",  // a stray byte stays for the field's own cleaning
  };
  for (const std::string_view text : kKept) {
    SCOPED_TRACE(testing::PrintToString(std::string(text)));
    EXPECT_EQ(SingleLineText(text), text);
  }
}

}  // namespace
}  // namespace platform
