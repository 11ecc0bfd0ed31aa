// The program as a screen reader sees it, end to end: the real program on a private X server
// (bare or under a window manager), a private session bus and the AT-SPI bus, and an AT-SPI
// client (pyatspi) that reads the tree, presses the buttons and listens for events. Also what
// must not happen: a bridge started without a session bus or against the user's wish, and a
// program that dies or hangs when the buses go away or a client asks for nonsense.
#include <X11/keysym.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include "tests/support/accessibility_buses.h"
#include "tests/support/program_fixture.h"
#include "tests/support/test_home.h"
#include "tests/support/text_patterns.h"
#include "tests/support/window_manager.h"

namespace accessibility_tests {
namespace {

using namespace test_support;

constexpr char kApplication[] = "rgb-test";
constexpr char kModule[] = "rgb-test-accessibility.so";

// One object of the client's tree listing.
struct Accessible {
  int depth;
  std::string role;
  std::string name;
  std::string states;
  std::optional<Rect> extents;
  std::string labelled_by;
  std::string text;  // "text|caret=N" for text objects
  std::string actions;
  std::string description;
  std::string label_for;

  bool Has(std::string_view state) const {
    return ("," + states + ",").find("," + std::string(state) + ",") != std::string::npos;
  }
};

std::optional<Rect> ParseExtents(const std::string& text) {
  Rect rect{};
  if (std::sscanf(text.c_str(), "%d,%d,%d,%d", &rect.x, &rect.y, &rect.width, &rect.height) != 4) {
    return std::nullopt;
  }
  return rect;
}

std::vector<Accessible> ParseTree(const ClientRun& run) {
  std::vector<Accessible> tree;
  for (const std::vector<std::string>& record : run.records) {
    if (record.size() != 10) continue;
    tree.push_back({std::atoi(record[0].c_str()), record[1], record[2], record[3],
                    ParseExtents(record[4]), record[5], record[6], record[7], record[8],
                    record[9]});
  }
  return tree;
}

// What each control of the designed layout is for a screen reader.
struct DesignedAccessible {
  const DesignedControl* control;
  std::string_view role;
  std::string_view name;
  // The field a label names (empty: none). A field itself is not marked as labelled by it, so
  // that a screen reader speaks the field's name, which tells the two "time" fields apart.
  std::string_view label_for;
  bool focusable;
};
const DesignedAccessible kDesignedAccessibles[] = {
    {&kImage, "image", "Test image", "", false},
    {&kExitButton, "push button", "Exit", "", true},
    {&kCanvasPixelsButton, "push button", "Canvas.Pixels", "", true},
    {&kScanLinesButton, "push button", "Scan Lines", "", true},
    {&kEditTimeCanvas, "text", "Canvas.Pixels time", "", true},
    {&kCanvasTimeLabel, "label", "time", "Canvas.Pixels time", false},
    {&kMatrixTimeLabel, "label", "time", "Scan Lines time", false},
    {&kEditTimeMatrix, "text", "Scan Lines time", "", true},
    {&kEditCanvasMs, "text", "Canvas.Pixels ms", "", true},
    {&kCanvasMsLabel, "label", "ms", "Canvas.Pixels ms", false},
    {&kEditMatrixMS, "text", "Scan Lines ms", "", true},
    {&kMatrixMsLabel, "label", "ms", "Scan Lines ms", false},
    {&kNoticeSign, "label", "\u00A9", "", false},
    {&kNoticeText, "label", "2026 RGB Test", "", false},
};
static_assert(std::size(kDesignedAccessibles) == kDesignedControls.size());

// The program with a session bus and the accessibility bus on the fixture's own server, under
// `manager` (or none).
class ScreenReaderFixture : public ProgramFixture {
 protected:
  explicit ScreenReaderFixture(Manager manager = Manager::kNone)
      : manager_(manager, DisplayName()) {}

  void StartBuses() {
    session_bus_ = std::make_unique<SessionBus>();
    accessibility_bus_ = std::make_unique<AccessibilityBus>(*session_bus_, DisplayName());
  }

  void LaunchOnBus(int dpi = kDesignDpi,
                   std::map<std::string, std::optional<std::string>> extra = {}) {
    extra["DBUS_SESSION_BUS_ADDRESS"] = session_bus_->Address();
    Launch({.environment = extra,
            .xft_dpi = dpi == kDesignDpi ? std::nullopt : std::optional(std::to_string(dpi))});
    MainWindow(dpi);
  }

  ClientRun Ask(const std::vector<std::string>& arguments) {
    return RunClient(*session_bus_, DisplayName(), arguments);
  }

  std::vector<Accessible> Tree() { return TreeOf(kApplication); }
  std::vector<Accessible> TreeOf(const std::string& application) {
    const ClientRun run = Ask({"tree", application});
    EXPECT_EQ(run.status, (ExitStatus{.code = 0})) << run.error;
    return ParseTree(run);
  }

  std::vector<std::string> ApplicationNames() {
    const ClientRun run = Ask({"apps"});
    EXPECT_EQ(run.status, (ExitStatus{.code = 0})) << run.error;
    std::vector<std::string> names;
    for (const auto& record : run.records) names.push_back(record[0]);
    return names;
  }

  bool ModuleLoaded() { return MapsFileContaining(program_->Pid(), kModule); }

  // Serves a screen reader, then `lose_bus` kills one of the buses under it: a click still runs
  // and writes its result, and the window still closes cleanly.
  void ExpectOutlives(const std::function<void()>& lose_bus) {
    StartBuses();
    accessibility_bus_->SetEnabled(true);
    LaunchOnBus();
    ASSERT_FALSE(Tree().empty());
    lose_bus();
    Click(kScanLinesButton);
    EXPECT_TRUE(IsCLocaleTimeText(Read(kEditTimeMatrix)));
    ExpectCloseEndsCleanly();
  }

  WindowManager manager_;
  std::unique_ptr<SessionBus> session_bus_;
  std::unique_ptr<AccessibilityBus> accessibility_bus_;
};

struct Desk {
  int dpi;
  Manager manager;
};
void PrintTo(const Desk& desk, std::ostream* out) {
  *out << desk.dpi << "dpi_" << ManagerName(desk.manager);
}

class TreeOnDesk : public ScreenReaderFixture, public ::testing::WithParamInterface<Desk> {
 protected:
  TreeOnDesk() : ScreenReaderFixture(GetParam().manager) {}
};

TEST_P(TreeOnDesk, ShowsEveryControlWithItsRoleNameStatesAndPlace) {
  StartBuses();
  accessibility_bus_->SetEnabled(true);
  LaunchOnBus(GetParam().dpi);
  const std::vector<Accessible> tree = Tree();
  ASSERT_EQ(tree.size(), 2 + kDesignedControls.size());
  EXPECT_EQ(tree[0].role, "application");
  EXPECT_EQ(tree[0].name, kApplication);
  const Accessible& frame = tree[1];
  EXPECT_EQ(frame.depth, 1);
  EXPECT_EQ(frame.role, "frame");
  EXPECT_EQ(frame.name, kMainTitle);
  EXPECT_EQ(frame.extents, std::optional(Client()));
  for (std::string_view state : {"enabled", "sensitive", "showing", "visible"}) {
    EXPECT_TRUE(frame.Has(state)) << state;
  }
  for (const DesignedAccessible& designed : kDesignedAccessibles) {
    SCOPED_TRACE(std::string(designed.control->name));
    const Rect place = OnScreen(*designed.control);
    const auto found = std::find_if(tree.begin() + 2, tree.end(), [&](const Accessible& object) {
      return object.extents == std::optional(place);
    });
    ASSERT_NE(found, tree.end()) << "nothing at " << place;
    EXPECT_EQ(found->depth, 2);
    EXPECT_EQ(found->role, designed.role);
    EXPECT_EQ(found->name, designed.name);
    EXPECT_EQ(found->labelled_by, "");
    EXPECT_EQ(found->label_for, designed.label_for);
    for (std::string_view state : {"enabled", "sensitive", "showing", "visible"}) {
      EXPECT_TRUE(found->Has(state)) << state;
    }
    EXPECT_EQ(found->Has("focusable"), designed.focusable);
    const bool field = designed.role == "text";
    EXPECT_EQ(found->Has("editable"), field);
    EXPECT_EQ(found->Has("single line"), field);
    if (field) {
      EXPECT_EQ(found->text, "0|caret=1");
    }
    EXPECT_EQ(found->actions, designed.role == "push button" ? "click" : "");
    if (designed.role == "image") {
      EXPECT_FALSE(found->description.empty());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Desks, TreeOnDesk,
                         ::testing::Values(Desk{96, Manager::kNone}, Desk{144, Manager::kNone},
                                           Desk{120, Manager::kOpenbox}),
                         [](const auto& info) {
                           return std::to_string(info.param.dpi) + "dpi_" +
                                  ManagerName(info.param.manager);
                         });

class ScreenReader : public ScreenReaderFixture {};

// Each button's action runs its benchmark; the fields announce the results, and what a screen
// reader reads from them is what a person reads out of them.
TEST_F(ScreenReader, ButtonActionsRunTheBenchmarksAndFieldsAnnounceTheResults) {
  StartBuses();
  accessibility_bus_->SetEnabled(true);
  LaunchOnBus();
  struct Case {
    std::string_view button;
    const DesignedControl* time_field;
    const DesignedControl* ms_field;
  };
  const Case kCases[] = {{"Canvas.Pixels", &kEditTimeCanvas, &kEditCanvasMs},
                         {"Scan Lines", &kEditTimeMatrix, &kEditMatrixMS}};
  for (const Case& run : kCases) {
    SCOPED_TRACE(std::string(run.button));
    const std::string time_name = std::string(run.button) + " time";
    const std::string ms_name = std::string(run.button) + " ms";
    // A run may well write the 0 the field shows at the start, which changes nothing and is
    // not announced; a text of our own first makes every result a change.
    const ClientRun cleared = Ask({"set-text", kApplication, ms_name, "-"});
    ASSERT_EQ(cleared.status, (ExitStatus{.code = 0})) << cleared.error;
    const ClientRun pressed =
        Ask({"press", kApplication, std::string(run.button), time_name, ms_name});
    ASSERT_EQ(pressed.status, (ExitStatus{.code = 0})) << pressed.error;
    std::map<std::string, std::string> inserted;
    std::map<std::string, std::string> read;
    for (const auto& record : pressed.records) {
      if (record.size() == 5 && record[0] == "text-changed:insert") {
        // Inserted at the start: the whole new text, as long as it is.
        EXPECT_EQ(record[2], "0");
        EXPECT_EQ(std::to_string(record[4].size()), record[3]);
        inserted[record[1]] = record[4];
      }
      if (record.size() == 4 && record[0] == "text") read[record[1]] = record[2];
    }
    EXPECT_TRUE(IsCLocaleTimeText(read[time_name]));
    EXPECT_EQ(inserted[time_name], read[time_name]);
    EXPECT_EQ(inserted[ms_name], read[ms_name]);
    EXPECT_FALSE(read[ms_name].empty());
    EXPECT_TRUE(std::all_of(read[ms_name].begin(), read[ms_name].end(), [](char c) {
      return c >= '0' && c <= '9';
    })) << read[ms_name];
    EXPECT_EQ(Read(*run.time_field), read[time_name]);
    EXPECT_EQ(Read(*run.ms_field), read[ms_name]);
  }
  ExpectCloseEndsCleanly();
}

// Focus events follow the focus as the Tab key moves it, in the Tab order.
TEST_F(ScreenReader, FocusEventsFollowTheTabKey) {
  StartBuses();
  accessibility_bus_->SetEnabled(true);
  LaunchOnBus();
  // The client puts the focus on the last field; a click moves it to the first, then Tab
  // goes round.
  const std::unique_ptr<ChildProcess> client =
      StartClient(*session_bus_, DisplayName(), {"focus", kApplication, "Scan Lines ms", "5"});
  ASSERT_TRUE(PollUntil(milliseconds(40000), [&] {
    return client->StandardOutput().find("listening") != std::string::npos || !client->Running();
  })) << client->StandardError();
  // One key at a time, as a person presses them: the program reports where the focus is after
  // each turn of its loop, and keys that arrive together are handled in one turn.
  const auto heard = [&](std::size_t count) {
    return PollUntil(kDeadline, [&] {
      const std::string output = client->StandardOutput();
      return static_cast<std::size_t>(std::count(output.begin(), output.end(), '\n')) >= count + 1;
    });
  };
  Click(kEditTimeCanvas);
  ASSERT_TRUE(heard(1)) << client->StandardOutput();
  for (std::size_t press = 0; press < 4; ++press) {
    session_.PressKey(XK_Tab);
    ASSERT_TRUE(heard(press + 2)) << client->StandardOutput();
  }
  const std::optional<ExitStatus> status = client->WaitForExit(milliseconds(40000));
  ASSERT_EQ(status, (ExitStatus{.code = 0})) << client->StandardError();
  std::vector<std::string> focused;
  for (const auto& record : Records(client->StandardOutput())) {
    if (record.size() == 2 && record[0] == "focused") focused.push_back(record[1]);
  }
  const std::vector<std::string> expected = {"Canvas.Pixels time", "Scan Lines time",
                                             "Canvas.Pixels ms", "Scan Lines ms", "Exit"};
  EXPECT_EQ(focused, expected);
}

// The bridge starts only when the desktop's status asks for it, also long after the start.
TEST_F(ScreenReader, StartsServingWhenTheStatusTurnsOn) {
  StartBuses();
  // The launcher's own default depends on the desktop's settings; the test says what it is.
  accessibility_bus_->SetEnabled(false);
  LaunchOnBus();
  // The program watches the status over its own connection; with the status off, nothing of the
  // bridge is loaded and nothing is registered.
  ASSERT_TRUE(PollUntil(kDeadline, [&] { return session_bus_->Connected(program_->Pid()); }));
  Click(kScanLinesButton);
  EXPECT_TRUE(IsCLocaleTimeText(Read(kEditTimeMatrix)));
  EXPECT_FALSE(ModuleLoaded());
  // The watch speaks D-Bus through libdbus, loaded after the first frame; it starts no thread.
  EXPECT_TRUE(MapsFileContaining(program_->Pid(), "libdbus-1.so"));
  EXPECT_EQ(ThreadCount(program_->Pid()), 1);
  const std::vector<std::string> before = ApplicationNames();
  EXPECT_EQ(std::count(before.begin(), before.end(), kApplication), 0);
  accessibility_bus_->SetEnabled(true);
  const std::vector<Accessible> tree = Tree();
  ASSERT_FALSE(tree.empty());
  EXPECT_EQ(tree[0].name, kApplication);
  EXPECT_TRUE(ModuleLoaded());
  ExpectCloseEndsCleanly();
}

TEST_F(ScreenReader, NoAtBridgeKeepsItOff) {
  StartBuses();
  accessibility_bus_->SetEnabled(true);
  LaunchOnBus(kDesignDpi, {{"NO_AT_BRIDGE", "1"}});
  // A round trip through the program's loop: by then a load would have been scheduled and run.
  Click(kScanLinesButton);
  EXPECT_TRUE(IsCLocaleTimeText(Read(kEditTimeMatrix)));
  EXPECT_FALSE(ModuleLoaded());
  const std::vector<std::string> names = ApplicationNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), kApplication), 0);
  EXPECT_EQ(ThreadCount(program_->Pid()), 1);
  ExpectCloseEndsCleanly();
}

// Without a session bus nothing is loaded, no thread and no process is started, nothing said.
TEST_F(ScreenReader, WithoutASessionBusNothingIsSpawned) {
  Launch({.environment = {{"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
                          {"XDG_RUNTIME_DIR", std::nullopt}}});
  MainWindow();
  Click(kScanLinesButton);
  EXPECT_TRUE(IsCLocaleTimeText(Read(kEditTimeMatrix)));
  EXPECT_FALSE(ModuleLoaded());
  EXPECT_FALSE(MapsFileContaining(program_->Pid(), "libdbus-1.so"));
  EXPECT_EQ(ThreadCount(program_->Pid()), 1);
  EXPECT_TRUE(ChildrenOf(program_->Pid()).empty());
  ExpectCloseEndsCleanly();
}

// What a screen reader writes into a field is what the field then shows, multi-byte characters
// counted as characters.
TEST_F(ScreenReader, SetsAFieldsTextAsThePersonSeesIt) {
  StartBuses();
  accessibility_bus_->SetEnabled(true);
  LaunchOnBus();
  const std::string text = "caf\u00e9 12";
  const ClientRun run = Ask({"set-text", kApplication, "Canvas.Pixels ms", text});
  ASSERT_EQ(run.status, (ExitStatus{.code = 0})) << run.error;
  ASSERT_EQ(run.records.size(), 1u);
  EXPECT_EQ(run.records[0], (std::vector<std::string>{"text", text}));
  EXPECT_EQ(Read(kEditCanvasMs), text);
  ExpectCloseEndsCleanly();
}

// Typing is reported as what it changed: each character inserted where it went, a deletion as
// the character deleted, not the whole text replaced.
TEST_F(ScreenReader, TypingIsReportedAsTheStretchItChanged) {
  StartBuses();
  accessibility_bus_->SetEnabled(true);
  LaunchOnBus();
  Click(kEditCanvasMs);
  session_.PressKey(XK_End);
  const std::unique_ptr<ChildProcess> client =
      StartClient(*session_bus_, DisplayName(), {"edits", kApplication, "Canvas.Pixels ms", "3"});
  ASSERT_TRUE(PollUntil(milliseconds(40000), [&] {
    return client->StandardOutput().find("listening") != std::string::npos || !client->Running();
  })) << client->StandardError();
  // One key at a time, as a person types: keys that reach the program together, faster than it
  // turns its loop, are reported together when no screen reader listens for keys.
  std::size_t heard = 1;
  for (const KeySym key : {XK_a, XK_b, XK_BackSpace}) {
    session_.PressKey(key);
    ASSERT_TRUE(PollUntil(kDeadline, [&] {
      const std::string output = client->StandardOutput();
      return static_cast<std::size_t>(std::count(output.begin(), output.end(), '\n')) > heard;
    })) << client->StandardOutput();
    ++heard;
  }
  ASSERT_EQ(client->WaitForExit(milliseconds(40000)), (ExitStatus{.code = 0}))
      << client->StandardError();
  std::vector<std::vector<std::string>> edits = Records(client->StandardOutput());
  edits.erase(edits.begin());  // "listening"
  const std::vector<std::vector<std::string>> expected = {
      {"insert", "1", "1", "a"}, {"insert", "2", "1", "b"}, {"delete", "2", "1", "b"}};
  EXPECT_EQ(edits, expected);
  EXPECT_EQ(Read(kEditCanvasMs), "0a");
  ExpectCloseEndsCleanly();
}

// A selection reads back as it was made, in characters, in the field that has the focus; a field
// out of focus shows none and reports none.
TEST_F(ScreenReader, SelectionsReadBackAsMade) {
  StartBuses();
  accessibility_bus_->SetEnabled(true);
  LaunchOnBus();
  const ClientRun written =
      Ask({"set-text", kApplication, "Canvas.Pixels ms", "\\u00e9t\\u00e9 12"});
  ASSERT_EQ(written.status, (ExitStatus{.code = 0})) << written.error;
  Click(kEditCanvasMs);
  const ClientRun selected = Ask({"select", kApplication, "Canvas.Pixels ms", "0", "3"});
  ASSERT_EQ(selected.status, (ExitStatus{.code = 0})) << selected.error;
  EXPECT_EQ(selected.records, (std::vector<std::vector<std::string>>{
                                  {"selections", "1"}, {"selection", "0", "3", "\u00e9t\u00e9"}}));
  Click(kEditTimeCanvas);
  const ClientRun elsewhere = Ask({"select", kApplication, "Canvas.Pixels ms", "1", "2"});
  ASSERT_EQ(elsewhere.status, (ExitStatus{.code = 0})) << elsewhere.error;
  EXPECT_EQ(elsewhere.records, (std::vector<std::vector<std::string>>{{"selections", "0"}}));
  ExpectCloseEndsCleanly();
}

// A screen reader is outside input: what it writes is taken as a paste is. Only the string it
// really sent, and no more than it claims (in characters), reaches the field; one line, no
// control characters, no more than the field holds. Run under the sanitizers too, where a read
// past the string would stop the program.
TEST_F(ScreenReader, TextFromAClientIsTakenAsAPasteIs) {
  StartBuses();
  accessibility_bus_->SetEnabled(true);
  LaunchOnBus();
  const std::string kLongest(32767, 'x');
  struct Case {
    std::vector<std::string> edit;  // the client's command after APP FIELD
    std::string expected;
  };
  const Case kCases[] = {
      {{"insert", "0", "2000", "A"}, "A0"},
      {{"insert", "0", "2", "ABCDEF"}, "AB0"},
      {{"insert", "1", "1", "\\u00e9\\u20ac"}, "0\u00e9"},
      {{"insert", "0", "-1", "xy"}, "xy0"},
      {{"insert", "99", "-1", "z"}, "0z"},
      {{"insert", "0", "5", "a\\nb\\x01c"}, "a bc0"},
      {{"set-text", "a\\nb"}, "a b"},
      {{"set-text", "a\\r\\nb\\tc\\x01d\\x7f\\u0085e"}, "a b cd e"},
      {{"set-text", "repeat:x:1048576"}, kLongest},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.edit.front() + " " + test.edit.back().substr(0, 40));
    const ClientRun reset = Ask({"set-text", kApplication, "Canvas.Pixels ms", "0"});
    ASSERT_EQ(reset.status, (ExitStatus{.code = 0})) << reset.error;
    std::vector<std::string> command = {test.edit.front(), kApplication, "Canvas.Pixels ms"};
    command.insert(command.end(), test.edit.begin() + 1, test.edit.end());
    const ClientRun run = Ask(command);
    ASSERT_EQ(run.status, (ExitStatus{.code = 0})) << run.error;
    ASSERT_EQ(run.records.size(), 1u);
    EXPECT_EQ(run.records[0], (std::vector<std::string>{"text", test.expected}));
    EXPECT_EQ(Read(kEditCanvasMs), test.expected);
  }
  ExpectCloseEndsCleanly();
}

// Every end the program controls removes the socket the bridge opened for clients
// ($XDG_RUNTIME_DIR/at-spi2-socket-PID): Exit, the close box, the signals a desktop or a terminal
// ends programs with, and a lost display.
enum class End {
  kExit,
  kCloseBox,
  kTerminate,
  kInterrupt,
  kHangUp,
  kLostDisplay,
  kTerminateWithTheErrorBoxOpen
};
struct EndCase {
  const char* name;
  End end;
};
void PrintTo(const EndCase& end, std::ostream* out) { *out << end.name; }

class EndsOfTheProgram : public ScreenReaderFixture,
                         public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndsOfTheProgram, RemoveTheBridgesSocket) {
  StartBuses();
  accessibility_bus_->SetEnabled(true);
  const bool with_box = GetParam().end == End::kTerminateWithTheErrorBoxOpen;
  if (with_box) {
    // The error box is the first window: the program waits in its loop.
    Launch({.program = kTableFaultProgram,
            .environment = {{"DBUS_SESSION_BUS_ADDRESS", session_bus_->Address()}}});
    ASSERT_TRUE(session_.WaitForWindow(kTableFaultBoxTitle));
  } else {
    LaunchOnBus();
  }
  ASSERT_FALSE(TreeOf(with_box ? std::string(kTableFaultBoxTitle) : kApplication).empty());
  const std::filesystem::path socket =
      TestHomeFolder() / "runtime" / ("at-spi2-socket-" + std::to_string(program_->Pid()));
  ASSERT_TRUE(std::filesystem::exists(socket));
  ExitStatus expected{.code = 0};
  switch (GetParam().end) {
    case End::kExit:
      Click(kExitButton);
      break;
    case End::kCloseBox:
      session_.RequestClose(window_);
      break;
    case End::kTerminate:
    case End::kTerminateWithTheErrorBoxOpen:
      kill(program_->Pid(), SIGTERM);
      break;
    case End::kInterrupt:
      kill(program_->Pid(), SIGINT);
      break;
    case End::kHangUp:
      kill(program_->Pid(), SIGHUP);
      break;
    case End::kLostDisplay:
      Server().Kill();
      expected = ExitStatus{.code = 1};
      break;
  }
  EXPECT_EQ(program_->WaitForExit(kDeadline), expected);
  EXPECT_FALSE(std::filesystem::exists(socket));
}

INSTANTIATE_TEST_SUITE_P(
    Ends, EndsOfTheProgram,
    ::testing::Values(EndCase{"Exit", End::kExit}, EndCase{"CloseBox", End::kCloseBox},
                      EndCase{"Sigterm", End::kTerminate}, EndCase{"Sigint", End::kInterrupt},
                      EndCase{"Sighup", End::kHangUp}, EndCase{"LostDisplay", End::kLostDisplay}),
    [](const auto& info) { return std::string(info.param.name); });

// The error box is in the tree while it shows: an alert titled as the box, its message as one
// label, its OK button, whose action closes it as a click does; the main window follows.
TEST_F(ScreenReader, ErrorBoxIsAnAlertWhoseButtonWorksThroughItsAction) {
  StartBuses();
  accessibility_bus_->SetEnabled(true);
  Launch({.program = kTableFaultProgram,
          .environment = {{"DBUS_SESSION_BUS_ADDRESS", session_bus_->Address()}}});
  ASSERT_TRUE(session_.WaitForWindow(kTableFaultBoxTitle));
  const ClientRun tree = Ask({"tree", std::string(kTableFaultBoxTitle)});
  ASSERT_EQ(tree.status, (ExitStatus{.code = 0})) << tree.error;
  const std::vector<Accessible> objects = ParseTree(tree);
  const auto alert = std::find_if(objects.begin(), objects.end(),
                                  [](const Accessible& object) { return object.role == "alert"; });
  ASSERT_NE(alert, objects.end());
  EXPECT_EQ(alert->name, kTableFaultBoxTitle);
  EXPECT_TRUE(alert->Has("active"));
  ASSERT_GE(objects.end() - alert, 3);
  EXPECT_EQ(alert[1].role, "label");
  EXPECT_EQ(alert[1].name, "Win32 Error.  Code: 6.\\nThe handle is invalid.");
  EXPECT_EQ(alert[2].role, "push button");
  EXPECT_EQ(alert[2].name, "OK");
  EXPECT_TRUE(alert[2].Has("focused"));
  EXPECT_EQ(alert[2].actions, "click");
  const ClientRun clicked = Ask({"click", std::string(kTableFaultBoxTitle), "OK"});
  ASSERT_EQ(clicked.status, (ExitStatus{.code = 0})) << clicked.error;
  MainWindow();
  const std::vector<Accessible> after = TreeOf(std::string(kTableFaultBoxTitle));
  EXPECT_EQ(std::count_if(after.begin(), after.end(),
                          [](const Accessible& object) { return object.role == "alert"; }),
            0);
  ExpectCloseEndsCleanly();
}

TEST_F(ScreenReader, ChildrenOutOfRangeAreNone) {
  StartBuses();
  accessibility_bus_->SetEnabled(true);
  LaunchOnBus();
  const ClientRun run = Ask({"out-of-range", kApplication});
  ASSERT_EQ(run.status, (ExitStatus{.code = 0})) << run.error;
  int asked = 0;
  for (const auto& record : run.records) {
    if (record[0] == "child") {
      ++asked;
      EXPECT_TRUE(record[2] == "none" || record[2] == "error") << record[1] << ": " << record[2];
    }
    if (record[0] == "count") {
      EXPECT_EQ(record[1], std::to_string(kDesignedControls.size()));
    }
  }
  EXPECT_EQ(asked, 3);
  ExpectCloseEndsCleanly();
}

// A request that comes while a run blocks the loop is answered once the run is over.
TEST_F(ScreenReader, AnswersARequestMadeDuringARunAfterIt) {
  StartBuses();
  accessibility_bus_->SetEnabled(true);
  LaunchOnBus();
  ASSERT_FALSE(Tree().empty());
  const std::unique_ptr<ChildProcess> press = StartClient(
      *session_bus_, DisplayName(), {"press", kApplication, "Canvas.Pixels", "Canvas.Pixels time"});
  const std::vector<Accessible> tree = Tree();
  ASSERT_EQ(tree.size(), 2 + kDesignedControls.size());
  ASSERT_EQ(press->WaitForExit(milliseconds(40000)), (ExitStatus{.code = 0}))
      << press->StandardError();
  ExpectCloseEndsCleanly();
}

TEST_F(ScreenReader, OutlivesTheAccessibilityBus) {
  ExpectOutlives([this] { accessibility_bus_->Kill(); });
}

TEST_F(ScreenReader, OutlivesTheSessionBus) {
  ExpectOutlives([this] { session_bus_->Kill(); });
}

}  // namespace
}  // namespace accessibility_tests
