// The driver under the program fixture checked against a probe window whose behaviour is known,
// before it judges the real program: a fault here would otherwise read as a fault of the
// program.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <barrier>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/private_x_server.h"
#include "tests/support/x_session.h"

namespace test_support {
namespace {

constexpr char kProbe[] = RGB_TEST_PROBE;
constexpr std::string_view kProbeTitle = "Probe Window";
constexpr Rect kProbeClientArea{100, 50, 300, 200};
constexpr Rect kProbeBlock{120, 80, 100, 60};  // root coordinates
constexpr Rgb kProbeGrey{240, 240, 240};

TEST(PrivateXServer, ServersStartedAtOnceEachGetTheirOwnDisplay) {
  // All threads share one process id, so they all start from the same display number: the
  // same race that parallel test processes run into. A server ends with the thread that
  // started it, so each thread keeps its own until all of them have been looked at.
  constexpr int kServers = 4;
  std::mutex guard;
  std::set<std::string> names;
  std::vector<std::string> failures;
  std::barrier all_started(kServers);
  std::barrier all_checked(kServers);
  {
    std::vector<std::jthread> threads;
    for (int i = 0; i < kServers; ++i) {
      threads.emplace_back([&] {
        std::optional<PrivateXServer> server;
        try {
          server.emplace();
        } catch (const std::exception& error) {
          const std::lock_guard lock(guard);
          failures.push_back(error.what());
        }
        all_started.arrive_and_wait();
        if (server) {
          // One connection at a time: Xlib here is not set up for threads.
          const std::lock_guard lock(guard);
          XSession session(server->DisplayName());
          names.insert(server->DisplayName());
          if (!(session.ScreenArea() == Rect{0, 0, 1920, 1200})) {
            failures.push_back(server->DisplayName() + " has another screen size");
          }
        }
        all_checked.arrive_and_wait();
      });
    }
  }
  EXPECT_TRUE(failures.empty()) << failures.front();
  EXPECT_EQ(names.size(), std::size_t{kServers});
}

TEST(PrivateXServer, HoldsALockFileNamingTheServerUntilStopped) {
  std::string lock;
  {
    PrivateXServer server;
    lock = "/tmp/.X" + server.DisplayName().substr(1) + "-lock";
    std::ifstream file(lock);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Other tools read it as X servers write it: the pid in ten columns and a line break.
    ASSERT_EQ(text.size(), 11u) << lock;
    EXPECT_EQ(text.back(), '\n');
    const pid_t holder = std::stoi(text);
    EXPECT_NE(holder, getpid());
    EXPECT_EQ(kill(holder, 0), 0) << "the lock names no running process";
  }
  EXPECT_NE(access(lock.c_str(), F_OK), 0) << lock;
}

TEST(ChildProcess, ReportsExitCodeAndStandardError) {
  ChildProcess probe({.program = kProbe, .environment = {{"DISPLAY", std::nullopt}}});
  EXPECT_EQ(probe.WaitForExit(kDeadline), (ExitStatus{.code = 1}));
  EXPECT_EQ(probe.StandardError(), "probe: no display\n");
}

TEST(ChildProcess, StopEndsAProcessThatKeepsRunning) {
  ChildProcess sleeper({.program = "sleep", .arguments = {"600"}});
  EXPECT_TRUE(sleeper.Running());
  EXPECT_EQ(sleeper.WaitForExit(milliseconds(50)), std::nullopt);
  EXPECT_EQ(sleeper.Stop(SIGTERM, kDeadline), (ExitStatus{.signal = SIGTERM}));
}

TEST(ChildProcess, StartsUnderTheChosenNameWithTheChosenStreamsAndLimits) {
  // sh names itself after its argv[0] in $0; the checks of descriptor 0 run in sh itself.
  ChildProcess shell(
      {.program = "sh",
       .arguments = {"-c",
                     "echo \"$0\"; ulimit -n; "
                     "if [ -e /proc/self/fd/0 ]; then echo open; else echo closed; fi; "
                     "echo to-stderr >&2"},
       .argv0 = "chosen-name",
       .input = Stream::kClosed,
       .output = Stream::kCaptured,
       .error = Stream::kNull,
       .limits = {{RLIMIT_NOFILE, 64, 64}}});
  EXPECT_EQ(shell.WaitForExit(kDeadline), (ExitStatus{.code = 0}));
  EXPECT_EQ(shell.StandardOutput(), "chosen-name\n64\nclosed\n");
  EXPECT_EQ(shell.StandardError(), "");
}

TEST(ChildProcess, AProgramThatCannotStartThrows) {
  EXPECT_THROW(ChildProcess({.program = "/nonexistent/program"}), std::runtime_error);
}

class ProbeOnScreen : public ::testing::Test {
 protected:
  explicit ProbeOnScreen(ScreenSpec screen = {})
      : server_(screen), session_(server_.DisplayName()) {}

  std::unique_ptr<ChildProcess> Launch(std::string_view title = kProbeTitle) {
    return std::make_unique<ChildProcess>(
        LaunchSpec{.program = kProbe,
                   .arguments = {std::string(title)},
                   .environment = {{"DISPLAY", server_.DisplayName()}}});
  }

  // Starts the probe and waits for its window and the first paint of its white block.
  Window Show() {
    probe_ = Launch();
    const std::optional<Window> window = session_.WaitForWindow(kProbeTitle);
    if (!window) throw std::runtime_error("no probe window: " + probe_->StandardError());
    PollUntil(kDeadline, [&] {
      return !session_.Capture(kProbeBlock).FindPixelNot(kProbeBlock, kWhite).has_value();
    });
    return *window;
  }

  PrivateXServer server_;
  XSession session_;
  std::unique_ptr<ChildProcess> probe_;
};

TEST_F(ProbeOnScreen, FindsTheWindowByTitleWithItsClientArea) {
  const Window window = Show();
  EXPECT_EQ(session_.ClientArea(window), kProbeClientArea);
  const WindowTitles titles = session_.Titles(window);
  EXPECT_EQ(titles.wm_name, kProbeTitle);
  EXPECT_EQ(titles.net_wm_name, kProbeTitle);
  EXPECT_TRUE(session_.TopLevelWindows("Probe", Visibility::kAny).empty());
}

TEST_F(ProbeOnScreen, FindsTheClientInsideAWindowManagersFrame) {
  const Window probe = Show();
  Display* display = session_.Raw();
  // What a window manager does: a frame window of its own, the client reparented into it.
  const Window frame =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 40, 30, 340, 260, 0, 0, 0);
  XMapWindow(display, frame);
  XReparentWindow(display, probe, frame, 10, 25);
  XSync(display, False);
  ASSERT_TRUE(PollUntil(kDeadline, [&] { return session_.Viewable(probe); }));

  EXPECT_EQ(session_.TopLevelWindows(kProbeTitle, Visibility::kViewable),
            std::vector<Window>{probe});
  EXPECT_EQ(session_.FrameOf(probe), frame);
  EXPECT_EQ(session_.FrameOf(frame), frame);
  EXPECT_EQ(session_.ClientArea(probe), (Rect{50, 55, 300, 200}));
  EXPECT_EQ(session_.Geometry(frame), (Rect{40, 30, 340, 260}));
  // A frame that shows its client's title is not taken for the client.
  XStoreName(display, frame, std::string(kProbeTitle).c_str());
  EXPECT_EQ(session_.TopLevelWindows(kProbeTitle, Visibility::kAny), std::vector<Window>{probe});
  // Clicks land at points of the client, wherever the frame put it.
  session_.ClickIn(probe, {5, 6});
  EXPECT_TRUE(PollUntil(
      kDeadline, [&] { return probe_->StandardError().find("click 5 6") != std::string::npos; }));
}

TEST_F(ProbeOnScreen, CountsWindowsOfOneTitle) {
  Show();
  auto second = Launch();
  auto other = Launch("Another Probe");
  ASSERT_TRUE(session_.WaitForWindow("Another Probe"));
  EXPECT_TRUE(PollUntil(kDeadline, [&] {
    return session_.TopLevelWindows(kProbeTitle, Visibility::kViewable).size() == 2;
  }));
  EXPECT_EQ(session_.TopLevelWindows("Another Probe", Visibility::kViewable).size(), 1u);
}

TEST_F(ProbeOnScreen, CaptureShowsThePaintedBlockAndItsSurroundings) {
  Show();
  const Rect around{kProbeBlock.x - 1, kProbeBlock.y - 1, kProbeBlock.width + 2,
                    kProbeBlock.height + 2};
  const Screenshot shot = session_.Capture(around);
  EXPECT_EQ(shot.FindPixelNot(kProbeBlock, kWhite), std::nullopt);
  for (const Point outside : {Point{around.x, around.y}, Point{around.x + around.width - 1, 100},
                              Point{150, around.y + around.height - 1}}) {
    EXPECT_EQ(shot.At(outside), kProbeGrey) << outside;
  }
  EXPECT_EQ(session_.PixelAt({kProbeClientArea.x, kProbeClientArea.y}), kProbeGrey);
}

TEST_F(ProbeOnScreen, ClicksLandAtWindowRelativePoints) {
  const Window window = Show();
  session_.ClickIn(window, {5, 6});
  EXPECT_TRUE(PollUntil(
      kDeadline, [&] { return probe_->StandardError().find("click") != std::string::npos; }));
  EXPECT_EQ(probe_->StandardError(), "dpi=unset\nclick 5 6\n");
  session_.ClickIn(window, {20, 30});  // the block's top-left pixel
  EXPECT_EQ(probe_->WaitForExit(kDeadline), (ExitStatus{.code = 7}));
}

TEST_F(ProbeOnScreen, TypedTextComesBackThroughTheClipboard) {
  const Window window = Show();
  session_.Focus(window);
  // Mixed case and shifted symbols check the Shift handling of the keyboard map.
  constexpr std::string_view kText = "Probe Text 42! (a+b)*c=D_e";
  session_.TypeText(kText);
  session_.PressKey(XK_Escape);
  EXPECT_EQ(session_.TextCopiedBy([&] { session_.PressKey(XK_c, {XK_Control_L}); }), kText);
}

TEST_F(ProbeOnScreen, NothingCopiedLeavesTheClipboardUntouched) {
  const Window window = Show();
  session_.Focus(window);
  EXPECT_EQ(
      session_.TextCopiedBy([&] { session_.PressKey(XK_c, {XK_Control_L}); }, milliseconds(500)),
      kClipboardUntouched);
  // Our own text, asked for through the server, comes back too.
  session_.OwnClipboard("ours");
  EXPECT_EQ(session_.ConvertClipboard(), "ours");
}

TEST_F(ProbeOnScreen, CloseRequestReachesTheWindow) {
  const Window window = Show();
  session_.RequestClose(window);
  EXPECT_EQ(probe_->WaitForExit(kDeadline), (ExitStatus{.code = 0}));
  EXPECT_TRUE(session_.WaitUntilGone(window));
}

TEST_F(ProbeOnScreen, ResourcesReachAProgramStartedAfterwards) {
  session_.SetResources("Xft.dpi:\t144\n");
  Show();
  EXPECT_EQ(probe_->StandardError(), "dpi=144\n");
}

class ProbeOnSixteenBitScreen : public ProbeOnScreen {
 protected:
  ProbeOnSixteenBitScreen() : ProbeOnScreen({.width = 640, .height = 480, .depth = 16}) {}
};

TEST_F(ProbeOnSixteenBitScreen, CaptureReadsWhiteAsWhite) {
  Show();
  EXPECT_EQ(session_.ScreenArea(), (Rect{0, 0, 640, 480}));
  const Screenshot shot = session_.Capture(kProbeClientArea);
  EXPECT_EQ(shot.FindPixelNot(kProbeBlock, kWhite), std::nullopt);
  EXPECT_NE(shot.At({kProbeClientArea.x, kProbeClientArea.y}), kWhite);
}

}  // namespace
}  // namespace test_support
