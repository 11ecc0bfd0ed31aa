// The readout under locales whose texts are not ASCII or not even UTF-8, with broken locale
// settings beside the good one, and for runs across local midnight and across a change of
// daylight-saving time.
#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <thread>

#include "tests/support/program_fixture.h"
#include "tests/support/text_patterns.h"

namespace reliability {
namespace {

using namespace test_support;

struct LocaleCase {
  const char* name;
  std::map<std::string, std::optional<std::string>> environment;
  const char* time_text;  // the field after a short run, as a regular expression
};

const LocaleCase kLocaleCases[] = {
    // 12-hour with the marker behind: "12:00:05 πμ", written in ISO-8859-7.
    {"GreekIso8859_7", {{"LC_ALL", "el_GR"}}, "^00:00:0[0-9]$"},
    // 24-hour with unit words in the locale's own pattern, written in EUC-JP.
    {"JapaneseEucJp", {{"LC_ALL", "ja_JP.EUC-JP"}}, "^00:00:0[0-9]$"},
    // The marker first: "上午 12:00:05" in BIG5-HKSCS; characters 3 to 8 are " 12:00". The
    // other categories name locales that do not exist.
    {"HongKongBig5AmongBrokenCategories",
     {{"LC_ALL", std::nullopt},
      {"LC_TIME", "zh_HK"},
      {"LC_CTYPE", "xx_YY.UTF-8"},
      {"LC_MESSAGES", "yy_ZZ"},
      {"LANG", "zz_QQ.ISO-8859-1"}},
     "^00 12:00$"},
    // A marker of four characters with combining signs ("காலை") cut after its second.
    {"TamilMarkerCutBetweenCharacters", {{"LC_ALL", "ta_IN"}}, "^00லை 12:$"},
    // A broken LC_ALL wins over a good LC_TIME, as in the C library: the C locale's format.
    {"BrokenLcAllOverGoodLcTime",
     {{"LC_ALL", "xx_YY.UTF-8"}, {"LC_TIME", "zh_HK"}},
     "^00:00:0[0-9]$"},
};

void PrintTo(const LocaleCase& c, std::ostream* out) { *out << c.name; }

class LocaleReadout : public ProgramFixture, public ::testing::WithParamInterface<LocaleCase> {};

TEST_P(LocaleReadout, WritesAWellFormedTimeTextOfTheLocalesShape) {
  Launch({.environment = GetParam().environment});
  MainWindow();
  Click(kScanLinesButton);
  const std::string time_text = Read(kEditTimeMatrix);
  EXPECT_TRUE(IsWellFormedUtf8(time_text));
  EXPECT_TRUE(TextPattern(GetParam().time_text).FoundIn(time_text)) << time_text;
  EXPECT_TRUE(TextPattern("[0-9]+").Matches(Read(kEditMatrixMS)));
  ExpectCloseEndsCleanly();
}

INSTANTIATE_TEST_SUITE_P(Locales, LocaleReadout, ::testing::ValuesIn(kLocaleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The clock readings are local times of day, so these runs are held open across the moment the
// local clock jumps: the test holds the X server (the program waits at its first repaint) from
// before that moment until after it.
enum class Change { kMidnight, kDaylightSavingStarts, kDaylightSavingEnds };

struct ClockCase {
  const char* name;
  Change change;
  // What the millisecond field reads beyond the run's real length: the readout knows only the
  // local time of day, so it counts the hour the clock moved. The time text drops the hour and
  // shows the true minutes and seconds in every case.
  long shift_ms;
};

constexpr ClockCase kClockCases[] = {
    // A run across midnight counts the day back in: the true length.
    {"AcrossMidnight", Change::kMidnight, 0},
    // Clocks go forward an hour: the count is an hour (and the factor's 23 ms) too long.
    {"AcrossDaylightSavingStart", Change::kDaylightSavingStarts, 3'600'023},
    // Clocks go back an hour: the second reading is an hour before the first, so the count is
    // a day less an hour too long (82,800,000 ms and the factor's 529.9 ms).
    {"AcrossDaylightSavingEnd", Change::kDaylightSavingEnds, 82'800'529},
};

void PrintTo(const ClockCase& c, std::ostream* out) { *out << c.name; }

std::string Clock(long seconds) {
  char text[16];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return text;
}

// A POSIX TZ value under which the local clock makes `change` at `moment`.
std::string ZoneChangingAt(Change change, std::time_t moment) {
  // Standard time is chosen so that `moment` falls on local midnight, or on noon for the
  // daylight-saving changes (clear of any day boundary). POSIX offsets are west of Greenwich.
  const long target = change == Change::kMidnight ? 0 : 12 * 3600;
  long east = (target - moment % 86400 + 2 * 86400) % 86400;
  if (east > 12 * 3600) east -= 86400;
  std::string zone = "RGB" + std::string(east > 0 ? "-" : "+") + Clock(std::labs(east));
  if (change == Change::kMidnight) return zone;
  std::tm local{};
  const std::time_t local_moment = moment + east;
  gmtime_r(&local_moment, &local);
  const int day = local.tm_yday;
  const int half_a_year_away = (day + 183) % 365;
  // n: the day of the year counted from 0; times in the local time then in force.
  if (change == Change::kDaylightSavingStarts) {
    return zone + "DST," + std::to_string(day) + "/12:00:00," + std::to_string(half_a_year_away) +
           "/12:00:00";
  }
  return zone + "DST," + std::to_string(half_a_year_away) + "/12:00:00," + std::to_string(day) +
         "/13:00:00";
}

class ClockChange : public ProgramFixture, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(ClockChange, TheTimeTextShowsTheRunsTrueLength) {
  const ClockCase& c = GetParam();
  using Clock = std::chrono::system_clock;
  // The program must be up before the change; a slow start is given more time.
  std::optional<Clock::time_point> change_at;
  for (int lead_seconds = 4; lead_seconds <= 32 && !change_at; lead_seconds *= 2) {
    const auto moment =
        std::chrono::ceil<std::chrono::seconds>(Clock::now()) + std::chrono::seconds(lead_seconds);
    Launch({.environment = {{"TZ", ZoneChangingAt(c.change, Clock::to_time_t(moment))}}});
    MainWindow();
    if (Clock::now() + milliseconds(500) < moment) {
      change_at = moment;
    } else {
      program_->Stop(SIGTERM, kDeadline);
    }
  }
  ASSERT_TRUE(change_at) << "the program never came up before the change";

  // Scan Lines gets the focus (Shift+Tab twice from the field after it), so that Space alone
  // runs it: a key press reaches the handler without the program asking the server anything.
  Read(kEditTimeMatrix);
  session_.PressKey(XK_Tab, {XK_Shift_L});
  session_.PressKey(XK_Tab, {XK_Shift_L});
  // The read left the program owning the clipboard; asking it for the text is a round trip
  // through its loop, so the keys are handled and the program is idle when the answer comes.
  ASSERT_TRUE(session_.ConvertClipboard());
  const auto started = std::chrono::steady_clock::now();
  {
    // The first reading is taken before the first repaint, which waits while the server is
    // held; the run ends after the hold.
    XGrabServer(session_.Raw());
    XSync(session_.Raw(), False);
    session_.PressKey(XK_space);
    std::this_thread::sleep_until(*change_at + milliseconds(300));
    XUngrabServer(session_.Raw());
    XSync(session_.Raw(), False);
  }
  const std::string time_text = Read(kEditTimeMatrix);
  const std::string ms_text = Read(kEditMatrixMS);
  const long outer_ms = static_cast<long>(
      std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - started).count());
  ASSERT_TRUE(IsCLocaleTimeText(time_text));
  ASSERT_TRUE(TextPattern("-?[0-9]+").Matches(ms_text)) << ms_text;
  const long length_ms = std::stol(ms_text) - c.shift_ms;
  EXPECT_GE(length_ms, 300) << ms_text;
  EXPECT_LE(length_ms, outer_ms + 50) << ms_text;
  const long shown_seconds =
      std::stol(time_text.substr(3, 2)) * 60 + std::stol(time_text.substr(6));
  EXPECT_EQ(shown_seconds, length_ms / 1000) << time_text << " beside " << ms_text;
  ExpectCloseEndsCleanly();
}

INSTANTIATE_TEST_SUITE_P(Changes, ClockChange, ::testing::ValuesIn(kClockCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace reliability
