// Which locale governs times, and that reading it sees the time category alone.
#include <gtest/gtest.h>
#include <locale.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text/locale_time.h"

namespace platform {
namespace {

using Environment = std::map<std::string, std::string>;

// Serves lookups from a map instead of the process environment. The lambda holds a reference, and
// the pointer it returns points into the map's own string, so the map must outlive both. An absent
// name gives nullptr, as getenv does, while a name set to nothing gives an empty string; the
// tables below need that difference.
EnvironmentLookup LookupIn(const Environment& environment) {
  return [&environment](const char* name) -> const char* {
    const auto found = environment.find(name);
    return found == environment.end() ? nullptr : found->second.c_str();
  };
}

// The name comes from LC_ALL, then LC_TIME, then LANG, and the first that is set and not empty
// wins; with none left it is "C". With LC_ALL and LC_TIME empty and LANG at de_DE.UTF-8, the
// answer is de_DE.UTF-8.
TEST(TimeLocaleName, ResolvesTheTimeCategoryAsTheCLibraryDoes) {
  struct Case {
    const char* why;
    Environment environment;
    std::string_view expected;
  };
  const Case kCases[] = {
      {"nothing set", {}, "C"},
      {"LANG alone", {{"LANG", "de_DE.UTF-8"}}, "de_DE.UTF-8"},
      {"LC_TIME over LANG", {{"LANG", "de_DE.UTF-8"}, {"LC_TIME", "fi_FI.UTF-8"}}, "fi_FI.UTF-8"},
      {"LC_ALL over both",
       {{"LANG", "de_DE.UTF-8"}, {"LC_TIME", "fi_FI.UTF-8"}, {"LC_ALL", "en_US.UTF-8"}},
       "en_US.UTF-8"},
      {"empty values count as unset",
       {{"LANG", "de_DE.UTF-8"}, {"LC_TIME", ""}, {"LC_ALL", ""}},
       "de_DE.UTF-8"},
      {"all empty", {{"LANG", ""}, {"LC_TIME", ""}, {"LC_ALL", ""}}, "C"},
      {"other categories play no part",
       {{"LC_MESSAGES", "fi_FI.UTF-8"}, {"LC_CTYPE", "de_DE.UTF-8"}, {"LANGUAGE", "fi"}},
       "C"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(TimeLocaleName(LookupIn(c.environment)), c.expected);
  }
}

TEST(FormatSettingsFromEnvironment, ReadsOnlyTheTimeCategory) {
  struct Case {
    const char* why;
    Environment environment;
    // The locale whose settings must come out. The expected value is computed from it, so a row
    // states which locale wins and not what its pattern looks like.
    const char* same_as;
  };
  const Case kCases[] = {
      {"broken LC_MESSAGES and LANG keep a good LC_TIME",
       {{"LC_MESSAGES", "xx_YY.UTF-8"}, {"LANG", "yy_ZZ.UTF-8"}, {"LC_TIME", "fi_FI.UTF-8"}},
       "fi_FI.UTF-8"},
      {"broken LC_CTYPE keeps a good LANG",
       {{"LC_CTYPE", "xx_YY"}, {"LANG", "fi_FI.UTF-8"}},
       "fi_FI.UTF-8"},
      {"a broken LC_ALL overrides a good LC_TIME, as in the C library",
       {{"LC_ALL", "xx_YY.UTF-8"}, {"LC_TIME", "fi_FI.UTF-8"}},
       "C"},
      {"a broken LC_TIME", {{"LC_TIME", "xx_YY.UTF-8"}, {"LANG", "fi_FI.UTF-8"}}, "C"},
      {"nothing set", {}, "C"},
  };
  // fi_FI differs from C in separator and texts, so a fall-back cannot pass for it.
  ASSERT_NE(TimeFormatSettings("fi_FI.UTF-8"), TimeFormatSettings("C"));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(FormatSettingsFromEnvironment(LookupIn(c.environment)),
              TimeFormatSettings(c.same_as));
  }
}

// The one entry that reads the process environment; this test must set real variables.
class ProcessEnvironment : public ::testing::Test {
 protected:
  // Cleared before each test and put back after it, so the caller's own locale can't sway the
  // result. A test that sets a further variable must list it here, or the setting outlives the
  // test.
  static constexpr const char* kVariables[] = {"LC_ALL", "LC_TIME", "LANG", "LC_MESSAGES"};

  void SetUp() override {
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      // The value is copied before unsetenv, which may invalidate the pointer from getenv. An
      // unset variable is kept as nullopt, apart from one set to an empty string, so TearDown can
      // restore either state.
      saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
      unsetenv(name);
    }
    saved_settings_ = FormatSettings;
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    FormatSettings = saved_settings_;
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
  TFormatSettings saved_settings_;
};

TEST_F(ProcessEnvironment, InitializeFormatSettingsReadsTheTimeLocaleAndLeavesTheGlobalOne) {
  setenv("LC_MESSAGES", "xx_YY.UTF-8", 1);
  // te_IN differs from C in all four fields checked below, so settings left at the C ones can't
  // pass.
  setenv("LC_TIME", "te_IN", 1);
  // A null locale only queries the name. It is copied because a later setlocale call may overwrite
  // the returned string.
  const std::string global_before = setlocale(LC_ALL, nullptr);

  InitializeFormatSettings();

  EXPECT_EQ(FormatSettings.LongTimeFormat, "AMPM hh:mm:ss");
  EXPECT_EQ(FormatSettings.TimeSeparator, ".");
  EXPECT_EQ(FormatSettings.TimeAMString, "ఉ.");
  EXPECT_EQ(FormatSettings.TimePMString, "సా.");
  EXPECT_EQ(setlocale(LC_ALL, nullptr), global_before);
}

}  // namespace
}  // namespace platform
