/*
 * Checks how a locale's time pattern and AM/PM texts become the format settings used to print
 * times. ReadLocaleTimeTexts fetches the texts from the C library as UTF-8, DeriveFormatSettings
 * turns such texts into settings, and TimeFormatSettings gives the settings for a locale name,
 * falling back to those of C. The tests cover chosen real locales with exact results, every
 * installed locale with general rules, and handwritten patterns passed straight to the derivation.
 * The tests on real locales fail, and do not skip, when the locales they need are not installed.
 */
#include "platform/text/locale_time.h"

#include <gtest/gtest.h>
#include <langinfo.h>
#include <locale.h>

#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/time_format.h"
#include "platform/text/utf8.h"

namespace platform {
namespace {

// The settings a row must produce. The views point at string literals, so the tables can be copied
// or kept static without owning any text.
struct Expected {
  std::string_view long_time_format;
  std::string_view separator;
  std::string_view am;
  std::string_view pm;
};

// Uses EXPECT throughout, so one run reports every setting that differs. Callers set a
// SCOPED_TRACE first, since nothing here says which row failed.
void ExpectSettings(const TFormatSettings& settings, const Expected& expected) {
  EXPECT_EQ(settings.LongTimeFormat, expected.long_time_format);
  EXPECT_EQ(settings.TimeSeparator, expected.separator);
  EXPECT_EQ(settings.TimeAMString, expected.am);
  EXPECT_EQ(settings.TimePMString, expected.pm);
}

// Locales of the C library as Debian's locales-all installs them. Each row says why it is here;
// the pattern always has the run-time's shape, whatever the locale's own one looks like.
struct LocaleCase {
  const char* name;
  // Printed with a failure, so it should name the trait of the locale that the row depends on.
  const char* why;
  Expected expected;
};
const LocaleCase kLocales[] = {
    {"C", "the default", {"hh:mm:ss", ":", "AM", "PM"}},
    {"de_DE.UTF-8", "24-hour, leading zero (%T)", {"hh:mm:ss", ":", "", ""}},
    {"en_US.UTF-8", "12-hour, marker behind (%r)", {"hh:mm:ss AMPM", ":", "AM", "PM"}},
    {"zh_HK.UTF-8",
     "12-hour, marker first, unit words and a zone name: %p %I時%M分%S秒 %Z",
     {"AMPM hh:mm:ss", ":", "上午", "下午"}},
    {"ta_IN", "12-hour, marker first: %p %I:%M:%S %Z", {"AMPM hh:mm:ss", ":", "காலை", "மாலை"}},
    {"te_IN",
     "marker first against the hour, '.' separator: %p%I.%M.%S %Z",
     {"AMPM hh:mm:ss", ".", "ఉ.", "సా."}},
    {"ko_KR.UTF-8",
     "glibc's own pattern is 24-hour with unit words (%H시 %M분 %S초); only T_FMT_AMPM puts the "
     "marker first",
     {"hh:mm:ss", ":", "오전", "오후"}},
    {"zh_CN.UTF-8", "24-hour with unit words: %H时%M分%S秒", {"hh:mm:ss", ":", "上午", "下午"}},
    {"bg_BG.UTF-8", "24-hour without leading zero (%k)", {"h:mm:ss", ":", "", ""}},
    {"am_ET", "12-hour without leading zero (%l)", {"h:mm:ss AMPM", ":", "ጡዋት", "ከሰዓት"}},
    {"fi_FI.UTF-8", "'.' separator: %H.%M.%S", {"hh:mm:ss", ".", "", ""}},
    {"nb_NO.UTF-8",
     "no seconds, a word and a zone offset: kl. %H.%M %z",
     {"hh:mm:ss", ".", "", ""}},
    {"my_MM", "other digits: %OI:%OM:%OS %p", {"hh:mm:ss AMPM", ":", "နံနက်", "ညနေ"}},
    {"gd_GB.UTF-8", "%r where the locale has no T_FMT_AMPM", {"hh:mm:ss AMPM", ":", "m", "f"}},
    {"hy_AM", "%r without AM or PM texts reads as 24-hour", {"hh:mm:ss", ":", "", ""}},
    {"en_US", "ISO-8859-1", {"hh:mm:ss AMPM", ":", "AM", "PM"}},
    {"el_GR", "ISO-8859-7", {"hh:mm:ss AMPM", ":", "πμ", "μμ"}},
    {"ja_JP.EUC-JP", "EUC-JP, unit words", {"hh:mm:ss", ":", "午前", "午後"}},
    {"zh_HK", "BIG5-HKSCS, marker first", {"AMPM hh:mm:ss", ":", "上午", "下午"}},
};

TEST(TimeFormatSettings, DerivesTheLongTimeFormatFromRealLocales) {
  for (const LocaleCase& c : kLocales) {
    SCOPED_TRACE(::testing::Message() << c.name << ": " << c.why);
    // A missing locale would quietly read as C and prove nothing.
    ASSERT_TRUE(ReadLocaleTimeTexts(c.name).has_value())
        << "locale not installed (Debian's locales-all provides it)";
    ExpectSettings(TimeFormatSettings(c.name), c.expected);
  }
}

// Compares what the C library hands out with what ReadLocaleTimeTexts returns for the same locale,
// so a missing conversion shows up as wrong bytes.
TEST(ReadLocaleTimeTexts, ConvertsTextsFromTheLocalesCodesetToUtf8) {
  struct Case {
    const char* name;
    std::string_view codeset;
    std::string_view am;
    std::string_view pm;
  };
  constexpr Case kCases[] = {
      {"el_GR", "ISO-8859-7", "πμ", "μμ"},
      {"ja_JP.EUC-JP", "EUC-JP", "午前", "午後"},
      {"ko_KR.EUC-KR", "EUC-KR", "오전", "오후"},
      {"zh_HK", "BIG5-HKSCS", "上午", "下午"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The row only tests a conversion if the C library really hands out another codeset.
    const locale_t raw = newlocale(LC_CTYPE_MASK | LC_TIME_MASK, c.name, locale_t{});
    // newlocale reports failure with a null handle, which must not reach nl_langinfo_l.
    ASSERT_NE(raw, locale_t{}) << "locale not installed (Debian's locales-all provides it)";
    // The returned pointers refer to data of the locale object, so the texts are copied into
    // strings before freelocale.
    const std::string codeset = nl_langinfo_l(CODESET, raw);
    const std::string raw_am = nl_langinfo_l(AM_STR, raw);
    freelocale(raw);
    EXPECT_EQ(codeset, c.codeset);
    // The raw bytes must differ from the UTF-8 text. The Greek "πμ", for example, takes two bytes
    // in ISO-8859-7 and four in UTF-8.
    EXPECT_NE(raw_am, c.am);

    const std::optional<LocaleTimeTexts> texts = ReadLocaleTimeTexts(c.name);
    ASSERT_TRUE(texts.has_value());
    EXPECT_EQ(texts->am, c.am);
    EXPECT_EQ(texts->pm, c.pm);
    // The patterns are checked for their encoding only; what is derived from them is the subject
    // of the other tests.
    EXPECT_TRUE(IsWellFormedUtf8(texts->time_format));
    EXPECT_TRUE(IsWellFormedUtf8(texts->time_format_ampm));
  }
}

// Asks the locale command for its list, one name a line. If the command cannot be started the list
// is empty, which the caller's check on the count turns into a failure.
std::vector<std::string> InstalledLocales() {
  std::vector<std::string> names;
  FILE* list = popen("locale -a 2>/dev/null", "r");
  if (list == nullptr) return names;
  char line[256];
  while (std::fgets(line, sizeof line, list) != nullptr) {
    // fgets keeps the line ending, and a name with it attached would not be found as a locale.
    std::string name(line);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    if (!name.empty()) names.push_back(name);
  }
  pclose(list);
  return names;
}

TEST(TimeFormatSettings, EveryInstalledLocaleGivesAPatternOfTheRunTimesShape) {
  // Two hour forms, with and without a leading zero, times three marker positions: none, behind
  // and first.
  const std::set<std::string_view> kShapes = {"hh:mm:ss",     "h:mm:ss",       "hh:mm:ss AMPM",
                                              "h:mm:ss AMPM", "AMPM hh:mm:ss", "AMPM h:mm:ss"};
  const std::vector<std::string> names = InstalledLocales();
  // Without a lower bound, an empty or short list would let the loop below pass after testing next
  // to nothing.
  ASSERT_GT(names.size(), 100u) << "locale -a lists too few locales; is locales-all installed?";
  // Holds copies, because the settings each shape comes from are gone at the end of their
  // iteration.
  std::set<std::string> shapes_seen;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const TFormatSettings settings = TimeFormatSettings(name);
    EXPECT_TRUE(kShapes.contains(settings.LongTimeFormat)) << settings.LongTimeFormat;
    shapes_seen.insert(settings.LongTimeFormat);
    // Counts characters, not bytes, so a separator outside ASCII is allowed as long as it is a
    // single one.
    EXPECT_EQ(Utf8Length(settings.TimeSeparator), 1u) << settings.TimeSeparator;
    EXPECT_TRUE(IsWellFormedUtf8(settings.TimeSeparator));
    EXPECT_TRUE(IsWellFormedUtf8(settings.TimeAMString)) << settings.TimeAMString;
    EXPECT_TRUE(IsWellFormedUtf8(settings.TimePMString)) << settings.TimePMString;
    // What a run writes into its field: "00" and six characters of the formatted time, for a
    // run of the morning's hour and one of the afternoon's, so both marker texts are cut.
    for (const double day_fraction : {5.25 / 86'400, (13 * 3'600 + 5.25) / 86'400}) {
      // The two times are 00:00:05.25 and 13:00:05.25, written as fractions of a day. Cutting by
      // characters keeps a marker such as "上午" from being split inside one of its three-byte
      // characters, which would leave ill-formed text.
      const std::string readout =
          "00" + Utf8Copy(FormatDateTime(settings.LongTimeFormat, day_fraction, settings), 3, 6);
      EXPECT_TRUE(IsWellFormedUtf8(readout)) << readout;
      // Two characters plus at most six make eight. It can be fewer: "h:mm:ss" prints midnight's
      // time as 0:00:05, which is too short to fill the cut.
      EXPECT_LE(Utf8Length(readout), 8u) << readout;
    }
  }
  // The survey is only worth something if it met each kind of clock.
  EXPECT_GE(shapes_seen.size(), 5u);
}

// Feeds texts to the derivation directly, so these cases need no installed locale and can hold
// patterns that are odd or broken.
TEST(DeriveFormatSettings, FollowsItsRulesOnPatternsNoLocaleHasYet) {
  struct Case {
    const char* why;
    // In order: the time pattern, the pattern that %r stands for, the AM text and the PM text.
    LocaleTimeTexts texts;
    Expected expected;
  };
  // A separator survives if it is one well-formed character other than a letter, digit or space,
  // and the gaps around the minutes agree; otherwise ':' is expected. So "%H%%%M%%%S" reads as %H,
  // %%, %M, %%, %S and gives '%'. In "%k.%M.%S (%I:%M %p)" the first hour field, %k, settles a
  // 24-hour clock without a leading zero, and the part in brackets has no effect.
  const Case kCases[] = {
      {"'-' drops the zero", {"%-H:%M:%S", "", "", ""}, {"h:mm:ss", ":", "", ""}},
      {"'_' pads with a space", {"%_I:%M:%S %p", "", "a", "p"}, {"h:mm:ss AMPM", ":", "a", "p"}},
      {"'0' adds the zero to %k", {"%0k:%M:%S", "", "", ""}, {"hh:mm:ss", ":", "", ""}},
      {"a width changes nothing", {"%3H:%M:%S", "", "", ""}, {"hh:mm:ss", ":", "", ""}},
      {"%p beside a 24-hour field is ignored",
       {"%p %H:%M:%S", "", "AM", "PM"},
       {"hh:mm:ss", ":", "AM", "PM"}},
      {"%P lower-cases the marker texts",
       {"%I:%M:%S %P", "", "AM", "PM"},
       {"hh:mm:ss AMPM", ":", "am", "pm"}},
      {"%P first", {"%P %l.%M.%S", "", "Am", "Pm"}, {"AMPM h:mm:ss", ".", "am", "pm"}},
      {"12-hour without any marker field keeps it behind",
       {"%I:%M:%S", "", "AM", "PM"},
       {"hh:mm:ss AMPM", ":", "AM", "PM"}},
      {"12-hour with one text still has a marker",
       {"%I:%M:%S %p", "", "", "PM"},
       {"hh:mm:ss AMPM", ":", "", "PM"}},
      {"12-hour with no texts reads as 24-hour",
       {"%l:%M:%S %p", "", "", ""},
       {"h:mm:ss", ":", "", ""}},
      {"a pattern that names itself (%X) ends, without an hour",
       {"[%X]", "", "", ""},
       {"hh:mm:ss", ":", "", ""}},
      {"%r uses T_FMT_AMPM", {"%r", "%p %I.%M.%S", "AM", "PM"}, {"AMPM hh:mm:ss", ".", "AM", "PM"}},
      {"%r without T_FMT_AMPM", {"%r", "", "AM", "PM"}, {"hh:mm:ss AMPM", ":", "AM", "PM"}},
      {"%R has no seconds", {"%R", "", "", ""}, {"hh:mm:ss", ":", "", ""}},
      {"the first hour field counts",
       {"%k.%M.%S (%I:%M %p)", "", "AM", "PM"},
       {"h:mm:ss", ".", "AM", "PM"}},
      {"a symbol separator", {"%H∶%M∶%S", "", "", ""}, {"hh:mm:ss", "∶", "", ""}},
      {"separators that differ", {"%H.%M:%S", "", "", ""}, {"hh:mm:ss", ":", "", ""}},
      {"no text between minutes and seconds", {"%H.%M%S", "", "", ""}, {"hh:mm:ss", ":", "", ""}},
      {"more than one character", {"%H .%M .%S", "", "", ""}, {"hh:mm:ss", ":", "", ""}},
      {"letters are unit words", {"%Hh%Mm%Ss", "", "", ""}, {"hh:mm:ss", ":", "", ""}},
      {"a space is no separator", {"%H %M %S", "", "", ""}, {"hh:mm:ss", ":", "", ""}},
      {"a digit is no separator", {"%H0%M0%S", "", "", ""}, {"hh:mm:ss", ":", "", ""}},
      {"no minute field", {"%H.%S", "", "", ""}, {"hh:mm:ss", ":", "", ""}},
      {"%% is a literal '%'", {"%H%%%M%%%S", "", "", ""}, {"hh:mm:ss", "%", "", ""}},
      {"no hour field reads as C", {"%M:%S", "", "", ""}, {"hh:mm:ss", ":", "", ""}},
      {"empty pattern", {"", "", "AM", "PM"}, {"hh:mm:ss", ":", "AM", "PM"}},
      {"unfinished field", {"%H:%", "", "", ""}, {"hh:mm:ss", ":", "", ""}},
      {"ill-formed UTF-8 separator", {"%H\xFF%M\xFF%S", "", "", ""}, {"hh:mm:ss", ":", "", ""}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.why << ": " << c.texts.time_format);
    ExpectSettings(DeriveFormatSettings(c.texts), c.expected);
  }
}

// An unreadable name is reported by ReadLocaleTimeTexts as an empty optional, but
// TimeFormatSettings hides it behind the C settings. Callers that must know the difference have to
// ask the reader.
TEST(TimeFormatSettings, AnUnreadableLocaleFallsBackToC) {
  const TFormatSettings c_locale = TimeFormatSettings("C");
  // Ties the C locale as the library reports it to the built-in texts, so the fallback and a real
  // "C" cannot drift apart.
  EXPECT_EQ(c_locale, DeriveFormatSettings(CLocaleTimeTexts()));
  for (const char* name : {"xx_YY.UTF-8", "de_DE.NOT-A-CODESET", "de", "", "/nonexistent"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(ReadLocaleTimeTexts(name).has_value());
    EXPECT_EQ(TimeFormatSettings(name), c_locale);
  }
}

}  // namespace
}  // namespace platform
