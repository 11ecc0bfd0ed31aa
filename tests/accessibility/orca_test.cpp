// The program with the screen reader people use: Debian's Orca, with its default settings, on a
// private X server under a window manager, over a private session bus and AT-SPI bus, its speech
// going through speech-dispatcher to no sound at all. What Orca would say is read from its
// debug log. Each test is one thing a blind user does, from the keyboard only.
#include <X11/keysym.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string_view>

#include "tests/support/accessibility_buses.h"
#include "tests/support/program_fixture.h"
#include "tests/support/test_home.h"
#include "tests/support/text_patterns.h"
#include "tests/support/window_manager.h"

namespace accessibility_tests {
namespace {

using namespace test_support;

// Orca, started on the test's buses, with speech-dispatcher (which it starts itself) writing to
// libao's null output: in the test's home, as every daemon here.
class Orca {
 public:
  Orca(const SessionBus& bus, const std::string& display_name)
      : log_(TestHomeFolder() / "orca.log") {
    const std::filesystem::path home = TestHomeFolder() / "home";
    std::filesystem::create_directories(home / ".config" / "speech-dispatcher");
    std::ofstream(home / ".config" / "speech-dispatcher" / "speechd.conf")
        << "AudioOutputMethod \"libao\"\n";
    std::ofstream(home / ".libao") << "default_driver=null\n";
    std::filesystem::remove(log_);
    process_ = std::make_unique<ChildProcess>(LaunchSpec{
        .program = "/usr/bin/python3",
        .arguments = {RGB_RUN_ORCA, log_.string()},
        .environment = {{"DBUS_SESSION_BUS_ADDRESS", bus.Address()}, {"DISPLAY", display_name}},
        .output = Stream::kCaptured,
        .error = Stream::kCaptured,
        .signal_when_starter_ends = SIGKILL});
    if (!SaysAfter(0, "Screen reader on.", milliseconds(60000))) {
      const std::string log = Log();
      throw std::runtime_error("Orca did not start: " + process_->StandardError() + "\n" +
                               log.substr(log.size() > 3000 ? log.size() - 3000 : 0));
    }
  }

  // Where Orca's log ends now: what it says from here on comes after.
  std::size_t Mark() const { return Log().size(); }

  // Everything Orca said after `mark`, one utterance each (an utterance may hold line breaks).
  std::vector<std::string> SpeechAfter(std::size_t mark) const {
    static constexpr std::string_view kOpening = "SPEECH OUTPUT: '";
    static const std::regex kClosing(R"(' ?[\[{])");
    const std::string log = Log();
    std::vector<std::string> said;
    for (std::size_t at = log.find(kOpening, std::min(mark, log.size())); at != std::string::npos;
         at = log.find(kOpening, at + 1)) {
      const std::size_t start = at + kOpening.size();
      std::smatch closing;
      if (!std::regex_search(log.begin() + static_cast<std::ptrdiff_t>(start), log.end(), closing,
                             kClosing)) {
        break;
      }
      // The log indents an utterance's later lines under its timestamp.
      std::string utterance = log.substr(start, static_cast<std::size_t>(closing.position(0)));
      static const std::regex kIndent("\n {18}");
      said.push_back(std::regex_replace(utterance, kIndent, "\n"));
    }
    return said;
  }

  // Waits until Orca has said `utterance` (the whole of one utterance, spaces around it aside)
  // after `mark`.
  bool SaysAfter(std::size_t mark, std::string_view utterance,
                 milliseconds limit = kDeadline) const {
    return PollUntil(limit, [&] { return Said(mark, utterance); });
  }

  bool Said(std::size_t mark, std::string_view utterance) const {
    for (std::string said : SpeechAfter(mark)) {
      while (!said.empty() && said.back() == ' ') said.pop_back();
      if (said == utterance) return true;
    }
    return false;
  }

  // How many key presses Orca received after `mark`.
  int KeysAfter(std::size_t mark) const {
    const std::string log = Log().substr(std::min(mark, Log().size()));
    int count = 0;
    for (std::size_t at = log.find("vvvvv PROCESS ATSPI_KEY_PRESSED_EVENT");
         at != std::string::npos; at = log.find("vvvvv PROCESS ATSPI_KEY_PRESSED_EVENT", at + 1)) {
      ++count;
    }
    return count;
  }

  std::string Log() const {
    std::ifstream file(log_, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path log_;
  std::unique_ptr<ChildProcess> process_;
};

class WithOrca : public ProgramFixture {
 protected:
  WithOrca() : manager_(Manager::kOpenbox, DisplayName()) {}

  void StartBuses() {
    session_bus_ = std::make_unique<SessionBus>();
    accessibility_bus_ = std::make_unique<AccessibilityBus>(*session_bus_, DisplayName());
  }
  void StartOrca() { orca_ = std::make_unique<Orca>(*session_bus_, DisplayName()); }
  void LaunchOnBus() {
    Launch({.environment = {{"DBUS_SESSION_BUS_ADDRESS", session_bus_->Address()}}});
    MainWindow();
  }
  // Orca running, then the program: Orca greets its window and its first control.
  void OpenUnderOrca() {
    StartBuses();
    StartOrca();
    const std::size_t mark = orca_->Mark();
    LaunchOnBus();
    ASSERT_TRUE(orca_->SaysAfter(mark, "Exit push button.")) << Said(mark);
  }

  // Presses `key` (with `held` down) and waits until Orca says `utterance`.
  ::testing::AssertionResult KeySays(KeySym key, std::string_view utterance,
                                     std::initializer_list<KeySym> held = {}) {
    const std::size_t mark = orca_->Mark();
    session_.PressKey(key, held);
    if (orca_->SaysAfter(mark, utterance)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "Orca did not say \"" << utterance << "\"; it said " << Said(mark);
  }

  // A field's text as another client reads it, through the text interface: no key is pressed,
  // the focus stays.
  std::string FieldText(std::string_view name) {
    const ClientRun run = RunClient(*session_bus_, DisplayName(), {"tree", "rgb-test"});
    for (const std::vector<std::string>& record : run.records) {
      if (record.size() > 6 && record[2] == name) return record[6].substr(0, record[6].rfind('|'));
    }
    ADD_FAILURE() << "no field " << name << ": " << run.error;
    return {};
  }

  std::string Said(std::size_t mark) const {
    std::string all;
    for (const std::string& said : orca_->SpeechAfter(mark)) all += "[" + said + "] ";
    return all;
  }

  WindowManager manager_;
  std::unique_ptr<SessionBus> session_bus_;
  std::unique_ptr<AccessibilityBus> accessibility_bus_;
  std::unique_ptr<Orca> orca_;
};

TEST_F(WithOrca, OpeningSpeaksTheWindowAndItsFocusedControl) {
  StartBuses();
  StartOrca();
  const std::size_t mark = orca_->Mark();
  LaunchOnBus();
  EXPECT_TRUE(orca_->SaysAfter(mark, "Red-Green-Blue Test frame.")) << Said(mark);
  EXPECT_TRUE(orca_->SaysAfter(mark, "Exit push button.")) << Said(mark);
}

// The program already runs, its status off, when Orca starts (and turns the status on): Orca
// greets the window and its control, and hears every key from then on.
TEST_F(WithOrca, OrcaStartedLaterSpeaksTheWindowAndItsFocusedControl) {
  StartBuses();
  accessibility_bus_->SetEnabled(false);
  LaunchOnBus();
  StartOrca();
  EXPECT_TRUE(orca_->SaysAfter(0, "Red-Green-Blue Test frame.")) << Said(0);
  ASSERT_TRUE(orca_->SaysAfter(0, "Exit push button.")) << Said(0);
  // Keys reach the Orca that came later as they reach one that was there first.
  EXPECT_TRUE(KeySays(XK_Tab, "tab"));
  EXPECT_TRUE(KeySays(XK_KP_Enter, "Canvas.Pixels push button."));
  EXPECT_TRUE(program_->Running());
}

// Tab goes through every control, in the Tab order; each field is told apart from its twin by
// its group's name, and its value is spoken.
TEST_F(WithOrca, TabSpeaksEveryControlAndEachFieldsValue) {
  OpenUnderOrca();
  const std::pair<std::string_view, std::string_view> kStops[] = {
      {"Canvas.Pixels push button.", ""},
      {"Scan Lines push button.", ""},
      {"Canvas.Pixels time text.", "0 selected."},
      {"Scan Lines time text.", "0 selected."},
      {"Canvas.Pixels ms text.", "0 selected."},
      {"Scan Lines ms text.", "0 selected."},
      {"Exit push button.", ""},
  };
  for (const auto& [control, value] : kStops) {
    SCOPED_TRACE(std::string(control));
    const std::size_t mark = orca_->Mark();
    ASSERT_TRUE(KeySays(XK_Tab, control));
    if (!value.empty()) {
      EXPECT_TRUE(orca_->SaysAfter(mark, value)) << Said(mark);
    }
  }
  EXPECT_GE(orca_->KeysAfter(0), static_cast<int>(std::size(kStops)));
  // Leaving a field changes nothing the user selected.
  EXPECT_FALSE(orca_->Said(0, "Text unselected.")) << Said(0);
}

// Space runs a benchmark: the button, which keeps the focus, speaks the result; Tab to its
// fields then speaks the values the run wrote.
TEST_F(WithOrca, BothRunsAreHeardOnTheButtonAndInTheirFields) {
  OpenUnderOrca();
  const std::regex kResult(R"(time 00:\d\d:\d\d, ms \d+)");
  ASSERT_TRUE(KeySays(XK_Tab, "Canvas.Pixels push button."));
  for (const std::string_view button : {"Canvas.Pixels", "Scan Lines"}) {
    SCOPED_TRACE(std::string(button));
    std::size_t mark = orca_->Mark();
    session_.PressKey(XK_space);
    ASSERT_TRUE(PollUntil(kDeadline, [&] {
      const std::vector<std::string> said = orca_->SpeechAfter(mark);
      return std::any_of(said.begin(), said.end(),
                         [&](const std::string& text) { return std::regex_match(text, kResult); });
    })) << Said(mark);
    if (button == "Canvas.Pixels") {
      ASSERT_TRUE(KeySays(XK_Tab, "Scan Lines push button."));
    }
  }
  // Both groups' fields now hold a run's result; Tab to each speaks it.
  const std::pair<std::string_view, std::string_view> kFields[] = {
      {"Canvas.Pixels time", "Canvas.Pixels time text."},
      {"Scan Lines time", "Scan Lines time text."},
      {"Canvas.Pixels ms", "Canvas.Pixels ms text."},
      {"Scan Lines ms", "Scan Lines ms text."},
  };
  for (const auto& [field, spoken] : kFields) {
    SCOPED_TRACE(std::string(field));
    const std::string value = FieldText(field);
    if (field.ends_with("time")) {
      EXPECT_TRUE(IsCLocaleTimeText(value));
    }
    const std::size_t mark = orca_->Mark();
    ASSERT_TRUE(KeySays(XK_Tab, spoken));
    EXPECT_TRUE(orca_->SaysAfter(mark, value + " selected.")) << Said(mark);
  }
}

// Typed characters and keys are echoed; a deletion speaks what it deleted; caret moves speak
// the character reached, and a selection what it took, as in a GTK entry.
TEST_F(WithOrca, TypingIsEchoedAndDeletingIsSpoken) {
  OpenUnderOrca();
  for (int i = 0; i < 2; ++i) session_.PressKey(XK_Tab);
  ASSERT_TRUE(KeySays(XK_Tab, "Canvas.Pixels time text."));
  ASSERT_TRUE(KeySays(XK_a, "a"));
  ASSERT_TRUE(KeySays(XK_b, "b"));
  ASSERT_TRUE(KeySays(XK_c, "c"));
  const std::size_t mark = orca_->Mark();
  ASSERT_TRUE(KeySays(XK_BackSpace, "backspace"));
  EXPECT_TRUE(orca_->SaysAfter(mark, "c")) << Said(mark);
  ASSERT_TRUE(KeySays(XK_Left, "b"));
  ASSERT_TRUE(KeySays(XK_Home, "a"));
  // A selection made with Shift speaks what it took, as in a GTK entry.
  const std::size_t select_mark = orca_->Mark();
  ASSERT_TRUE(KeySays(XK_Right, "selected", {XK_Shift_L}));
  EXPECT_TRUE(orca_->SaysAfter(select_mark, "a")) << Said(select_mark);
  EXPECT_EQ(FieldText("Canvas.Pixels time"), "ab");
}

// Orca's own commands work and never reach the program: "where am I" on Exit speaks the button
// rather than quitting, Insert+t in a field speaks the time rather than typing a "t".
TEST_F(WithOrca, OrcasCommandKeysWorkAndNeverReachTheProgram) {
  OpenUnderOrca();
  ASSERT_TRUE(KeySays(XK_KP_Enter, "Exit push button."));
  EXPECT_TRUE(program_->Running());
  for (int i = 0; i < 2; ++i) session_.PressKey(XK_Tab);
  ASSERT_TRUE(KeySays(XK_Tab, "Canvas.Pixels time text."));
  const std::size_t mark = orca_->Mark();
  session_.PressKey(XK_t, {XK_Insert});
  const std::regex kTime(R"(\d{1,2}:\d\d(:\d\d)?( [AP]M)?)");
  EXPECT_TRUE(PollUntil(kDeadline, [&] {
    const std::vector<std::string> said = orca_->SpeechAfter(mark);
    return std::any_of(said.begin(), said.end(),
                       [&](const std::string& text) { return std::regex_match(text, kTime); });
  })) << Said(mark);
  EXPECT_EQ(FieldText("Canvas.Pixels time"), "0");
}

// Flat review (the keypad's 8 for the current line, 9 for the next) reads every label, field
// and the notice, from wherever the focus is.
TEST_F(WithOrca, FlatReviewReadsEveryLabelFieldAndTheNotice) {
  OpenUnderOrca();
  const std::size_t mark = orca_->Mark();
  // The keypad without Num Lock, as Orca's desktop layout takes it.
  session_.PressKey(XK_KP_Up);
  for (int line = 0; line < 12; ++line) session_.PressKey(XK_KP_Page_Up);
  for (std::string_view text : {"Exit", "\u00A9 2026 RGB Test"}) {
    EXPECT_TRUE(orca_->SaysAfter(mark, text)) << text << ": " << Said(mark);
  }
  // From the top: a review line is what lies side by side on the screen.
  session_.PressKey(XK_KP_Home, {XK_Insert});
  const std::size_t top = orca_->Mark();
  for (int line = 0; line < 12; ++line) session_.PressKey(XK_KP_Page_Up);
  for (std::string_view text : {"Canvas.Pixels", "time", "0", "0 ms", "Scan Lines"}) {
    EXPECT_TRUE(orca_->SaysAfter(top, text)) << text << ": " << Said(top);
  }
  EXPECT_TRUE(program_->Running());
}

// When the colour-table write fails at start, the error box is the first window: Orca speaks
// its title, both lines of its message and its button as it opens, and the button works from
// the keyboard.
TEST_F(WithOrca, ErrorBoxIsSpokenWholeAndItsButtonWorksFromTheKeyboard) {
  StartBuses();
  StartOrca();
  const std::size_t mark = orca_->Mark();
  Launch({.program = kTableFaultProgram,
          .environment = {{"DBUS_SESSION_BUS_ADDRESS", session_bus_->Address()}}});
  ASSERT_TRUE(orca_->SaysAfter(mark, "alert " + std::string(kTableFaultBoxTitle) + "."))
      << Said(mark);
  EXPECT_TRUE(orca_->SaysAfter(mark, "Win32 Error.  Code: 6.\nThe handle is invalid."))
      << Said(mark);
  EXPECT_TRUE(orca_->SaysAfter(mark, "OK push button.")) << Said(mark);
  // Space presses the focused button; the box goes and the main window opens, greeted as ever.
  ASSERT_TRUE(KeySays(XK_space, "Red-Green-Blue Test frame."));
  MainWindow();
}

}  // namespace
}  // namespace accessibility_tests
