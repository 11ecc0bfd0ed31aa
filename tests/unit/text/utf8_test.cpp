/*
 * Checks that text is measured, cut and validated by character and not by byte. Utf8Length sets
 * the bounds for a sweep of Utf8Copy ranges, and DecodeUtf8 then walks each copied piece to show
 * that it is whole. Bytes that form no character count one each in Utf8Length and make
 * IsWellFormedUtf8 return false. The tests share no state, so their order does not matter.
 */
#include "platform/text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace platform {
namespace {

TEST(Utf8Copy, TakesCharactersNotBytes) {
  struct Case {
    std::string_view text;
    int position;
    int count;
    std::string_view expected;
  };
  // Positions count from 1: in "오전 12:00:05", position 3 skips two characters (six bytes), and the
  // next six are the space and 12:00. A start below 1 does not use up any of the count, so -5 with
  // count 2 still gives "ab".
  constexpr Case kCases[] = {
      {"00:00:05", 3, 6, ":00:05"},
      {"0:00:05", 3, 6, "00:05"},  // shorter than the range: what there is
      {"12:00:05 AM", 3, 6, ":00:05"},
      {"오전 12:00:05", 3, 6, " 12:00"},  // three-byte characters count as one
      {"下午 01:05:07", 1, 2, "下午"},
      {"πμ", 2, 1, "μ"},                     // two-byte characters
      {"a\U0001F600b", 2, 1, "\U0001F600"},  // four-byte character
      {"ab", 3, 6, ""},                      // starts just past the end
      {"a", 3, 6, ""},
      {"", 3, 6, ""},
      {"abcdef", 0, 2, "ab"},  // below 1 starts at the first character
      {"abcdef", -5, 2, "ab"},
      {"abcdef", 2, 0, ""},
      {"abcdef", 2, -1, ""},
      {"abcdef", 4, 100, "def"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message()
                 << '"' << c.text << "\" from " << c.position << ", " << c.count);
    EXPECT_EQ(Utf8Copy(c.text, c.position, c.count), c.expected);
  }
}

TEST(Utf8Copy, NeverCutsACharacterWhateverTheRange) {
  // Every range over a text of mixed widths must come back as whole, well-formed characters.
  const std::string text = "a€b오\U0001F600μ:";
  const int length = static_cast<int>(Utf8Length(text));
  // The seven characters take 15 bytes, so a length in bytes fails here, before it can set the
  // loop bounds.
  ASSERT_EQ(length, 7);
  // Running both loops from 0 to 8 also covers starts outside the text, empty counts and counts
  // larger than what remains.
  for (int position = 0; position <= length + 1; ++position) {
    for (int count = 0; count <= length + 1; ++count) {
      SCOPED_TRACE(::testing::Message() << position << ", " << count);
      const std::string part = Utf8Copy(text, position, count);
      std::string_view rest = part;
      while (!rest.empty()) {
        const Utf8Character character = DecodeUtf8(rest);
        // A failed ASSERT leaves the test, so the walk only ever advances by the size of a
        // well-formed character.
        ASSERT_TRUE(character.well_formed);
        rest.remove_prefix(character.size);
      }
      // Decoding alone would accept characters that were never in the text. An empty part is found
      // at 0 and passes.
      EXPECT_NE(text.find(part), std::string::npos);
    }
  }
}

TEST(Utf8Length, CountsEachIllFormedByteAsOneCharacter) {
  struct Case {
    std::string_view text;
    std::size_t length;
  };
  // The last literal is split because a hex escape would otherwise take the b as another digit.
  constexpr Case kCases[] = {
      {"", 0},
      {"abc", 3},
      {"€", 1},
      {"\x80", 1},              // stray continuation byte
      {"\xE2\x82", 2},          // truncated three-byte sequence
      {"\xC0\xAF", 2},          // overlong '/'
      {"\xED\xA0\x80", 3},      // a surrogate is not a character
      {"\xF4\x90\x80\x80", 4},  // beyond U+10FFFF
      {"a\xFF"
       "b",
       3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(Utf8Length(c.text), c.length);
  }
}

TEST(DecodeUtf8, ReadsCodePointsOfEveryWidth) {
  struct Case {
    std::string_view text;
    char32_t code_point;
    std::size_t size;
  };
  // Each text holds a single character, so size must equal its length in bytes.
  constexpr Case kCases[] = {
      {"A", U'A', 1},
      {"\u00E9", U'\u00E9', 2},
      {"\u2236", U'\u2236', 3},
      {"\U0010FFFF", U'\U0010FFFF', 4},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<unsigned>(c.code_point));
    const Utf8Character character = DecodeUtf8(c.text);
    EXPECT_TRUE(character.well_formed);
    EXPECT_EQ(character.code_point, c.code_point);
    EXPECT_EQ(character.size, c.size);
  }
}

TEST(IsWellFormedUtf8, TakesOnlyTextWhoseEveryByteIsInACharacter) {
  struct Case {
    std::string_view text;
    bool well_formed;
  };
  // Empty text is well formed, as it has no byte outside a character.
  constexpr Case kCases[] = {
      {"", true},
      {"a\u00E9\u4F60\U0001F600", true},
      {"\xC3", false},              // truncated
      {"a\x80", false},             // a stray continuation byte
      {"\xE4\xBD", false},          // truncated
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xC0\xAF", false},          // overlong
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(IsWellFormedUtf8(c.text), c.well_formed);
  }
}

}  // namespace
}  // namespace platform
