// The readout under locales whose texts are not ASCII or not even UTF-8, with broken locale
// settings beside the good one, and for a run across local midnight.
#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <thread>

#include "tests/support/changing_zone.h"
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

// A run held open across local midnight, end to end: the program reads the real clock under a
// zone in which midnight falls during the run. The test holds the X server (the program waits at
// its first repaint) from before that moment until after it. The same readout across midnight
// and across the daylight-saving changes, read from a clock the test controls, is checked in
// milliseconds by the fill's own tests (tests/unit/bench/fill_benchmarks_test.cpp).
class ClockChange : public ProgramFixture {};

TEST_F(ClockChange, ARunAcrossMidnightShowsItsTrueLength) {
  using Clock = std::chrono::system_clock;
  // The program must be up before the change; a slow start is given more time.
  std::optional<Clock::time_point> change_at;
  for (int lead_seconds = 4; lead_seconds <= 32 && !change_at; lead_seconds *= 2) {
    const auto moment =
        std::chrono::ceil<std::chrono::seconds>(Clock::now()) + std::chrono::seconds(lead_seconds);
    Launch(
        {.environment = {{"TZ", ZoneJumpingAt(ClockJump::kMidnight, Clock::to_time_t(moment))}}});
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
  // A run across midnight counts the day back in: the true length.
  const long length_ms = std::stol(ms_text);
  EXPECT_GE(length_ms, 300) << ms_text;
  EXPECT_LE(length_ms, outer_ms + 50) << ms_text;
  const long shown_seconds =
      std::stol(time_text.substr(3, 2)) * 60 + std::stol(time_text.substr(6));
  EXPECT_EQ(shown_seconds, length_ms / 1000) << time_text << " beside " << ms_text;
  ExpectCloseEndsCleanly();
}

}  // namespace
}  // namespace reliability
