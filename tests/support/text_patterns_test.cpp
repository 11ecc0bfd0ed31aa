// The pattern matcher the suites judge time fields and logs with: a whole match is not a find,
// groups come back in order, and every match of a log is seen, so that a fault of the matcher
// never reads as a right or wrong field of the program.
#include "tests/support/text_patterns.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace test_support {
namespace {

struct PlainCase {
  const char* pattern;
  const char* text;
  bool matches;
  bool found_in;
};

constexpr PlainCase kPlainCases[] = {
    {"[0-9]+", "1234", true, true},
    {"[0-9]+", "12a34", false, true},
    {"[0-9]+", "", false, false},
    {"-?[0-9]+", "-27", true, true},
    {"^00:[0-5][0-9]:[0-5][0-9]$", "00:01:59", true, true},
    {"^00:[0-5][0-9]:[0-5][0-9]$", "00:01:60", false, false},
    {"^00:[0-5][0-9]:[0-5][0-9]$", "x00:01:59", false, false},
    // A dot is one byte: eight characters of which one takes two bytes are nine.
    {"^00.{6}$", "0000:05\xC2\xA0", false, false},
    {"^00.{6}$", "0000:05 ", true, true},
    // A word boundary: "openat(" counts, "reopenat(" does not.
    {R"(\b(open|openat)\(.*O_WRONLY)", "openat(AT_FDCWD, \"f\", O_WRONLY) = 3", false, true},
    {R"(\b(open|openat)\(.*O_WRONLY)", "reopenat(AT_FDCWD, \"f\", O_WRONLY) = 3", false, false},
    // A text with a line break is still one text.
    {"[0-9]+", "12\n34", false, true},
};

TEST(TextPattern, WholeMatchAndFindDifferAsTheirNamesSay) {
  for (const PlainCase& c : kPlainCases) {
    SCOPED_TRACE(std::string(c.pattern) + " on \"" + c.text + "\"");
    const TextPattern pattern(c.pattern);
    EXPECT_EQ(pattern.Matches(c.text), c.matches);
    EXPECT_EQ(pattern.FoundIn(c.text), c.found_in);
  }
}

TEST(TextPattern, MatchGroupsGivesTheMatchThenEachGroupInOrder) {
  const TextPattern time("^00:([0-5][0-9]):([0-5][0-9])$");
  EXPECT_EQ(time.MatchGroups("00:07:42"), (std::vector<std::string>{"00:07:42", "07", "42"}));
  EXPECT_EQ(time.MatchGroups("00:07:42 "), std::nullopt);
  EXPECT_EQ(time.MatchGroups("x00:07:42"), std::nullopt);

  // A group that takes no part in the match reads empty and keeps its place.
  const TextPattern optional_sign("(-)?([0-9]+)");
  EXPECT_EQ(optional_sign.MatchGroups("15"), (std::vector<std::string>{"15", "", "15"}));
  EXPECT_EQ(optional_sign.MatchGroups("-15"), (std::vector<std::string>{"-15", "-", "15"}));
}

TEST(TextPattern, AllMatchesFindsEveryMatchLeftToRightWithItsGroups) {
  const std::string report =
      "==1== ERROR SUMMARY: 0 errors from 0 contexts\n"
      "==1==    definitely lost: 0 bytes in 0 blocks\n"
      "==1==    indirectly lost: 8 bytes in 1 blocks\n";
  const TextPattern line("(ERROR SUMMARY|definitely lost|indirectly lost):([^\\n]*)");
  EXPECT_EQ(
      line.AllMatches(report),
      (std::vector<std::vector<std::string>>{
          {"ERROR SUMMARY: 0 errors from 0 contexts", "ERROR SUMMARY", " 0 errors from 0 contexts"},
          {"definitely lost: 0 bytes in 0 blocks", "definitely lost", " 0 bytes in 0 blocks"},
          {"indirectly lost: 8 bytes in 1 blocks", "indirectly lost", " 8 bytes in 1 blocks"},
      }));
  // Matches do not overlap, and a text without one gives none.
  EXPECT_EQ(TextPattern("aa").AllMatches("aaaaa"),
            (std::vector<std::vector<std::string>>{{"aa"}, {"aa"}}));
  EXPECT_TRUE(TextPattern("[0-9]").AllMatches("none here").empty());
}

TEST(TextPattern, AnInvalidPatternIsRefusedWhenMade) {
  for (const char* bad : {"(unclosed", "[a-", "*lead"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(TextPattern{bad}, std::runtime_error);
  }
}

}  // namespace
}  // namespace test_support
