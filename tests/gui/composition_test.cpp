// The composition a field draws, as the input method's messages change it. Their numbers come
// from another program: whatever they say, the text stays well-formed, within its bounds, with
// one look a character and the caret inside it.
#include "platform/fltk/composition.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::fltk {
namespace {

// Arguments of one call to Composition::Change, in its order: `text` takes the place of `length`
// characters from `first`. The numbers are signed so that cases can send negative ones.
struct Change {
  long first;
  long length;
  std::u32string text;
  std::vector<unsigned> looks;
  // Counted from the start of the whole text after the change, not from `first`: in
  // ReplacesInTheMiddle two characters go in at 1 and the caret of 2 stays 2.
  long caret;
};

// The changes run in order on one fresh composition, each on the text the last one left; only the
// final state is compared.
struct Case {
  const char* name;
  std::vector<Change> changes;
  std::string text;  // UTF-8
  // One entry a character, not a byte: "你好" is six bytes but has two looks. The size also serves
  // as the expected length.
  std::vector<unsigned> looks;
  std::size_t caret;
};

constexpr unsigned kU = kPreeditUnderline;
constexpr unsigned kR = kPreeditReverse;

// In AStartPastTheEndAppends the start 7 is cut to 1, the end of "a", so the length 3 finds
// nothing to remove and "b" is appended.
const Case kCases[] = {
    {"DrawsAWholeText", {{0, 0, U"你好", {kU, kU}, 2}}, "你好", {kU, kU}, 2},
    {"ReplacesTheWholeText", {{0, 0, U"ni", {kU, kU}, 2}, {0, 2, U"你", {kU}, 1}}, "你", {kU}, 1},
    {"ReplacesInTheMiddle",
     {{0, 0, U"abc", {kU, kU, kU}, 3}, {1, 1, U"XY", {kR, kR}, 2}},
     "aXYc",
     {kU, kR, kR, kU},
     2},
    {"DeletesWithoutText", {{0, 0, U"abc", {}, 3}, {1, 2, U"", {}, 1}}, "a", {0}, 1},
    {"LooksMissingArePlain", {{0, 0, U"ab", {kR}, 0}}, "ab", {kR, 0}, 0},
    {"ExtraLooksAreIgnored", {{0, 0, U"a", {kU, kR, kR}, 1}}, "a", {kU}, 1},
    {"AStartPastTheEndAppends", {{0, 0, U"a", {}, 1}, {7, 3, U"b", {}, 2}}, "ab", {0, 0}, 2},
    {"ANegativeStartIsTheStart", {{0, 0, U"a", {}, 1}, {-5, 0, U"b", {}, 0}}, "ba", {0, 0}, 0},
    {"ALengthPastTheEndStopsThere", {{0, 0, U"abc", {}, 0}, {1, 1000, U"", {}, 0}}, "a", {0}, 0},
    {"ANegativeLengthRemovesNothing",
     {{0, 0, U"ab", {}, 0}, {1, -4, U"x", {}, 0}},
     "axb",
     {0, 0, 0},
     0},
    {"TheCaretStaysInside", {{0, 0, U"ab", {}, 99}}, "ab", {0, 0}, 2},
    {"ANegativeCaretIsTheStart", {{0, 0, U"ab", {}, -3}}, "ab", {0, 0}, 0},
    {"SurrogatesAndValuesPastUnicodeBecomeReplacements",
     {{0, 0, std::u32string{U'a', char32_t{0xD800}, char32_t{0x110000}}, {}, 3}},
     "a\uFFFD\uFFFD",
     {0, 0, 0},
     3},
};

TEST(Composition, ChangesKeepTheTextWellFormedAndBounded) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Composition composition;
    for (const Change& change : c.changes) {
      composition.Change(change.first, change.length, change.text, change.looks, change.caret);
    }
    EXPECT_EQ(composition.Text(), c.text);
    // Ends the test on a mismatch, because the loop below would otherwise ask for looks past the
    // end.
    ASSERT_EQ(composition.Length(), c.looks.size());
    for (std::size_t i = 0; i < c.looks.size(); ++i) EXPECT_EQ(composition.LookAt(i), c.looks[i]);
    EXPECT_EQ(composition.Caret(), c.caret);
  }
}

TEST(Composition, KeepsToItsLongestWhateverTheServerSends) {
  Composition composition;
  const std::u32string long_text(Composition::kMaxCharacters + 10, U'x');
  composition.Change(0, 0, long_text, {}, static_cast<long>(long_text.size()));
  EXPECT_EQ(composition.Length(), Composition::kMaxCharacters);
  EXPECT_EQ(composition.Caret(), Composition::kMaxCharacters);
  // Inserting into a full composition adds nothing; replacing still works.
  composition.Change(0, 0, U"y", {}, 0);
  EXPECT_EQ(composition.Length(), Composition::kMaxCharacters);
  // Removing one character first makes room for the new one, so "z" fits although the text is at
  // its limit.
  composition.Change(0, 1, U"z", {}, 0);
  EXPECT_EQ(composition.Utf8(0, 2), "zx");
  composition.Clear();
  EXPECT_TRUE(composition.Empty());
  EXPECT_EQ(composition.Caret(), 0u);
}

TEST(Composition, EncodesEveryScalarValueAsUtf8) {
  // Values on both sides of where UTF-8 grows by a byte: 0x7F takes one, 0x7FF two, 0x800 three
  // and 0x10000 four. 0xDFFF is a surrogate, no scalar value, so U+FFFD stands in for it.
  const struct {
    char32_t code_point;
    const char* utf8;
  } kEncodings[] = {
      {U'A', "A"},       {0x7F, "\x7F"},     {0xA9, "\u00A9"},        {0x7FF, "\u07FF"},
      {0x800, "\u0800"}, {0xFFFD, "\uFFFD"}, {0x10000, "\U00010000"}, {0x10FFFF, "\U0010FFFF"},
      {0xDFFF, "\uFFFD"}};
  for (const auto& encoding : kEncodings) {
    std::string out;
    AppendUtf8(encoding.code_point, out);
    EXPECT_EQ(out, encoding.utf8) << std::hex << static_cast<unsigned>(encoding.code_point);
  }
}

}  // namespace
}  // namespace platform::fltk
