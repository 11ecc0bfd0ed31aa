// The program against a display that is missing, dies, is taken away by another client or
// answers with errors, and against arguments it must not read. Whatever happens it says so in
// one line and exits, or carries on unaffected; it never hangs or crashes.
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/support/program_fixture.h"

namespace reliability {
namespace {

using namespace test_support;

// Every way out on a fault must end the program, never leave it hanging: a deadline, not a
// measurement. The suite's own, as a sanitized build's exit (LeakSanitizer scans the heap) on a
// loaded machine running the suites side by side can take seconds.
constexpr milliseconds kExitDeadline = kDeadline;

// A display number no server listens on.
std::string UnusedDisplay() {
  for (int number = 7999; number > 7000; --number) {
    struct stat info;
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
    if (stat(socket.c_str(), &info) != 0 && stat(lock.c_str(), &info) != 0) {
      return ":" + std::to_string(number);
    }
  }
  throw std::runtime_error("no unused display number");
}

// A fontconfig configuration that names no font directory at all.
std::string EmptyFontConfiguration() {
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("rgb-empty-fonts-" + std::to_string(getpid()) + ".conf");
  std::ofstream(path) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                         "<fontconfig></fontconfig>\n";
  return path.string();
}

// An X authority file holding one MIT-MAGIC-COOKIE-1 entry that serves any display (the
// family "wild"), in the format libXau reads: each field a big-endian length, then its bytes.
std::string CookieFile(const char* tag, unsigned char fill) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("rgb-cookie-" + std::string(tag) + "-" + std::to_string(getpid()));
  std::string entry;
  const auto field = [&entry](std::string_view bytes) {
    entry += static_cast<char>(bytes.size() >> 8);
    entry += static_cast<char>(bytes.size() & 0xFF);
    entry += bytes;
  };
  entry += "\xFF\xFF";
  field("");
  field("");
  field("MIT-MAGIC-COOKIE-1");
  field(std::string(16, static_cast<char>(fill)));
  std::ofstream(path, std::ios::binary) << entry;
  return path.string();
}

struct StartUpCase {
  const char* name;
  // The DISPLAY to give; std::nullopt to unset it. "<server>" stands for the test's server's
  // name, followed by anything to add to it.
  std::function<std::optional<std::string>()> display;
  bool without_fonts;
  const char* named;  // what the line must mention
  // WAYLAND_DISPLAY; std::nullopt unsets it.
  std::optional<std::string> wayland_display{};
  const char* unnamed = nullptr;  // what the line must not mention
  // The test's server admits only clients with its cookie, and the program has another.
  bool wrong_cookie = false;
};

const StartUpCase kStartUpCases[] = {
    {"DisplayUnset", [] { return std::nullopt; }, false, "display", std::nullopt, "wayland"},
    {"DisplayEmpty", [] { return std::string(); }, false, "display", std::nullopt, "wayland"},
    // A Wayland session without XWayland: the user learns what is missing.
    {"WaylandWithoutDisplay", [] { return std::nullopt; }, false, "xwayland", "wayland-0"},
    {"WaylandWithEmptyDisplay", [] { return std::string(); }, false, "xwayland", "wayland-0"},
    // Wayland with an X server the program cannot reach: the X server is what it names.
    {"WaylandWithUnreachableDisplay", [] { return UnusedDisplay(); }, false, "cannot be reached",
     "wayland-0", "wayland"},
    {"DisplayUnreachable", [] { return UnusedDisplay(); }, false, "cannot be reached"},
    {"DisplayMalformedWord", [] { return std::string("not-a-display"); }, false, "not-a-display"},
    {"DisplayMalformedNumber", [] { return std::string(":x.y"); }, false, "cannot be reached"},
    // A name that would break the message into two lines if printed as it stands.
    {"DisplayWithLineBreak", [] { return std::string(":0\nsecond line"); }, false, "display"},
    {"DisplayOverlong", [] { return ":" + std::string(5000, '9'); }, false, "display"},
    {"NoUsableFont", [] { return std::optional<std::string>("<server>"); }, true, "font"},
    // Screen numbers the server does not have, some of them out of any integer's range: the
    // server is there, so the line names the screen.
    {"ScreenNumberNegative", [] { return std::optional<std::string>("<server>.-1"); }, false,
     "screen \"-1\"", std::nullopt, "cannot be reached"},
    {"ScreenNumberPastTheLargestInt",
     [] { return std::optional<std::string>("<server>.2147483648"); }, false,
     "screen \"2147483648\"", std::nullopt, "cannot be reached"},
    {"ScreenNumberPastTheLargestUnsigned",
     [] { return std::optional<std::string>("<server>.4294967295"); }, false,
     "screen \"4294967295\"", std::nullopt, "cannot be reached"},
    {"ScreenTheServerLacks", [] { return std::optional<std::string>("<server>.7"); }, false,
     "only screen 0", std::nullopt, "cannot be reached"},
    // The server is reached and refuses: one line that says so with the server's reason, and
    // Xlib's own line of it kept off the terminal.
    {"ServerRefusesTheCookie", [] { return std::optional<std::string>("<server>"); }, false,
     "refused the connection: invalid mit-magic-cookie-1 key", std::nullopt, "cannot be reached",
     true},
};

void PrintTo(const StartUpCase& c, std::ostream* out) { *out << c.name; }

class StartUpFailure : public ::testing::TestWithParam<StartUpCase> {};

TEST_P(StartUpFailure, SaysWhatIsWrongInOneLineAndExitsWithOne) {
  const StartUpCase& c = GetParam();
  std::optional<PrivateXServer> server;
  std::optional<std::string> display = c.display();
  std::string server_cookie;
  std::string program_cookie;
  if (c.wrong_cookie) {
    server_cookie = CookieFile("server", 0x5A);
    program_cookie = CookieFile("program", 0xA5);
  }
  if (display && display->starts_with("<server>")) {
    const std::vector<std::string> arguments =
        c.wrong_cookie ? std::vector<std::string>{"-auth", server_cookie}
                       : std::vector<std::string>{};
    *display = server.emplace(arguments).DisplayName() + display->substr(8);
  }
  std::map<std::string, std::optional<std::string>> environment{
      {"DISPLAY", display}, {"WAYLAND_DISPLAY", c.wayland_display}};
  if (c.without_fonts) environment["FONTCONFIG_FILE"] = EmptyFontConfiguration();
  if (c.wrong_cookie) environment["XAUTHORITY"] = program_cookie;

  ChildProcess program({.program = kProgram, .environment = environment});
  const std::optional<ExitStatus> status = program.WaitForExit(kExitDeadline);
  if (c.without_fonts) std::filesystem::remove(*environment["FONTCONFIG_FILE"]);
  for (const std::string& cookie : {server_cookie, program_cookie}) {
    if (!cookie.empty()) std::filesystem::remove(cookie);
  }
  ASSERT_TRUE(status) << "still running after " << kExitDeadline.count() << " ms";
  EXPECT_EQ(*status, (ExitStatus{.code = 1}));
  EXPECT_TRUE(IsOneLineNaming(program.StandardError(), c.named));
  if (c.unnamed != nullptr) {
    EXPECT_FALSE(IsOneLineNaming(program.StandardError(), c.unnamed));
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, StartUpFailure, ::testing::ValuesIn(kStartUpCases),
                         [](const auto& info) { return std::string(info.param.name); });

class DisplayFaults : public ProgramFixture {
 protected:
  // Room for the window at 300 dpi, where a per-pixel run lasts long enough to be caught.
  DisplayFaults() : ProgramFixture({.width = 3200, .height = 1600}) {}

  // Clicks Canvas.Pixels and returns once the run has its first or second pass on screen, so
  // it has not ended yet; false when several runs went by unseen.
  bool CatchARun() {
    const Rect image = OnScreen(kImage);
    const Point watched = Centre(image);
    for (int attempt = 0; attempt < 10; ++attempt) {
      const Rgb before = session_.PixelAt(watched);
      Click(kCanvasPixelsButton);
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (std::chrono::steady_clock::now() < end) {
        const Rgb now = session_.PixelAt(watched);
        if (now == before) continue;
        if (!(now == kBlue)) return true;
        break;  // the run got past its first two passes unseen
      }
      Read(kEditCanvasMs);  // waits for the run to end before the next try
    }
    return false;
  }

  // The program's end after its display went away: one line, a non-zero code, no crash.
  void ExpectLostDisplayReported() {
    const std::optional<ExitStatus> status = program_->WaitForExit(kExitDeadline);
    ASSERT_TRUE(status) << "still running after " << kExitDeadline.count() << " ms";
    EXPECT_EQ(status->signal, 0) << "ended by a signal";
    EXPECT_NE(status->code, 0);
    EXPECT_TRUE(IsOneLineNaming(program_->StandardError(), "connection"));
  }
};

TEST_F(DisplayFaults, ServerDyingWhileIdleEndsTheProgramWithOneLine) {
  Launch();
  MainWindow();
  Server().Kill();
  ExpectLostDisplayReported();
}

TEST_F(DisplayFaults, ServerDyingDuringARunEndsTheProgramWithOneLine) {
  Launch({.xft_dpi = "300"});
  MainWindow(300, milliseconds(60000));
  ASSERT_TRUE(CatchARun()) << "no run was caught before its last pass";
  Server().Kill();
  ExpectLostDisplayReported();
}

TEST_F(DisplayFaults, ServerDyingWithTheErrorBoxOpenEndsTheProgramWithOneLine) {
  Launch({.program = kTableFaultProgram});
  ASSERT_TRUE(session_.WaitForWindow("rgb-test-table-fault")) << program_->StandardError();
  Server().Kill();
  ExpectLostDisplayReported();
}

TEST_F(DisplayFaults, AnotherClientDestroyingTheWindowEndsTheProgramCleanly) {
  Launch();
  MainWindow();
  XDestroyWindow(session_.Raw(), window_);
  XSync(session_.Raw(), False);
  EXPECT_EQ(program_->WaitForExit(kExitDeadline), (ExitStatus{.code = 0}));
  EXPECT_EQ(program_->StandardError(), "");
}

TEST_F(DisplayFaults, AnotherClientCuttingTheConnectionEndsTheProgramWithOneLine) {
  Launch();
  MainWindow();
  XKillClient(session_.Raw(), window_);
  XSync(session_.Raw(), False);
  ExpectLostDisplayReported();
}

// A window that existed once and is gone: requests about it fail with BadWindow.
Window VanishedWindow(Display* display) {
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XDestroyWindow(display, window);
  XSync(display, False);
  return window;
}

void SendClientMessage(Display* display, Window to, const char* type, std::array<long, 5> data) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = to;
  event.xclient.message_type = XInternAtom(display, type, False);
  event.xclient.format = 32;
  for (int i = 0; i < 5; ++i) event.xclient.data.l[i] = data[static_cast<std::size_t>(i)];
  XSendEvent(display, to, False, NoEventMask, &event);
  XSync(display, False);
}

TEST_F(DisplayFaults, ProtocolErrorsFromStrayRequestsChangeNothing) {
  Launch();
  MainWindow();
  Display* display = session_.Raw();
  const Window gone = VanishedWindow(display);
  const Rect field = OnScreen(kEditTimeMatrix);
  const long at_field = (static_cast<long>(Centre(field).x) << 16) | Centre(field).y;
  const long text = static_cast<long>(XInternAtom(display, "UTF8_STRING", False));

  // A drag from a window that vanished: the program's answers to it go to no window.
  SendClientMessage(display, window_, "XdndEnter", {static_cast<long>(gone), 5L << 24, text, 0, 0});
  SendClientMessage(display, window_, "XdndPosition", {static_cast<long>(gone), 0, at_field, 0, 0});
  SendClientMessage(display, window_, "XdndDrop", {static_cast<long>(gone), 0, 0, 0, 0});
  // A paste whose answer names a window that vanished as the place of the text.
  session_.ClickIn(window_, Centre(Scaled(kEditTimeMatrix.area, dpi_)));
  session_.PressKey(XK_v, {XK_Control_L});
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = gone;
  reply.xselection.selection = XInternAtom(display, "CLIPBOARD", False);
  reply.xselection.target = static_cast<Atom>(text);
  reply.xselection.property = XA_PRIMARY;
  XSendEvent(display, window_, False, NoEventMask, &reply);
  XSync(display, False);

  ExpectRunWrites(kScanLinesButton, kEditTimeMatrix);
  ExpectRunWrites(kCanvasPixelsButton, kEditTimeCanvas);
  EXPECT_TRUE(program_->Running());
  ExpectCloseEndsCleanly();
}

TEST_F(DisplayFaults, ArgumentsAreNotReadAtAll) {
  // Each would change the window if the toolkit saw it; "-display" would even send it to
  // another server.
  Launch({.arguments = {"-display", UnusedDisplay(), "-title", "Other Title", "-geometry",
                        "200x100+600+500", "-iconic", "-bg", "red", "-scheme", "plastic", "-name",
                        "other", "--help", "-h", "--version", std::string(100000, 'x')}});
  MainWindow();
  EXPECT_EQ(session_.Titles(window_).wm_name, kMainTitle);
  const Rect client = Client();
  EXPECT_EQ((Point{client.x, client.y}), kFormPosition);
  EXPECT_GT(client.width, 600);
  EXPECT_EQ(session_.PixelAt({client.x + 2, client.y + 2}), kFormGrey);
  ExpectRunWrites(kScanLinesButton, kEditTimeMatrix);
  ExpectCloseEndsCleanly();
}

}  // namespace
}  // namespace reliability
