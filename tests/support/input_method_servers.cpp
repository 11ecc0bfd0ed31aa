#include "tests/support/input_method_servers.h"

#include <X11/Xatom.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

#include "tests/support/deadline.h"
#include "tests/support/x_properties.h"

namespace test_support {
namespace {

using Environment = std::map<std::string, std::optional<std::string>>;

// What every server here runs with: the test's bus and display, a character locale for the
// text it converts, GSettings kept in memory (so no dconf database is read or written), and no
// accessibility bridge in its GTK windows.
Environment ServerEnvironment(const accessibility_tests::SessionBus& bus,
                              const std::string& display_name) {
  return {{"DBUS_SESSION_BUS_ADDRESS", bus.Address()},
          {"DISPLAY", display_name},
          {"LC_ALL", "C.UTF-8"},
          {"GSETTINGS_BACKEND", "memory"},
          {"NO_AT_BRIDGE", "1"}};
}

// Runs a tool with `environment`; its output, and whether it succeeded within the deadline.
std::string RunTool(const std::vector<std::string>& arguments, const Environment& environment,
                    bool* succeeded) {
  ChildProcess tool(LaunchSpec{.program = arguments.front(),
                               .arguments = {arguments.begin() + 1, arguments.end()},
                               .environment = environment,
                               .output = Stream::kCaptured,
                               .error = Stream::kCaptured,
                               .signal_when_starter_ends = SIGKILL});
  const std::optional<ExitStatus> status = tool.WaitForExit(kDeadline);
  *succeeded = status && *status == ExitStatus{.code = 0};
  return tool.StandardOutput();
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

std::filesystem::path ConfigHome() {
  const char* configured = std::getenv("XDG_CONFIG_HOME");
  if (configured == nullptr) throw std::runtime_error("the test runs without a home of its own");
  return configured;
}

// Starts a server's daemon with ServerEnvironment and waits until it offers the XIM server
// `xim_name` on `display`.
std::unique_ptr<ChildProcess> StartServer(const std::string& program,
                                          const std::vector<std::string>& arguments,
                                          const accessibility_tests::SessionBus& bus,
                                          const std::string& display_name, Display* display,
                                          std::string_view xim_name) {
  auto daemon =
      std::make_unique<ChildProcess>(LaunchSpec{.program = program,
                                                .arguments = arguments,
                                                .environment = ServerEnvironment(bus, display_name),
                                                .output = Stream::kNull,
                                                .error = Stream::kCaptured,
                                                .signal_when_starter_ends = SIGKILL});
  if (!WaitForXimServer(display, xim_name)) {
    throw std::runtime_error(program + " did not offer its XIM server: " + daemon->StandardError());
  }
  return daemon;
}

}  // namespace

bool WaitForXimServer(Display* display, std::string_view name) {
  const Atom servers = XInternAtom(display, "XIM_SERVERS", False);
  const std::string wanted = "@server=" + std::string(name);
  return PollUntil(kDeadline, [&] {
    for (const unsigned long atom :
         Property32(display, DefaultRootWindow(display), servers, XA_ATOM)) {
      char* atom_name = XGetAtomName(display, atom);
      const bool found = atom_name != nullptr && wanted == atom_name;
      if (atom_name != nullptr) XFree(atom_name);
      if (found) return true;
    }
    return false;
  });
}

IbusServer::IbusServer(const accessibility_tests::SessionBus& bus, const std::string& display_name,
                       Display* display, const IbusEngine& engine)
    : bus_(bus), display_name_(display_name) {
  // The configuration in memory, as the test wants it: the engine it picks, nothing the user's
  // desktop set.
  daemon_ = StartServer(
      "ibus-daemon",
      {"--xim", "--panel=/usr/libexec/ibus-ui-gtk3", "--config=/usr/libexec/ibus-memconf"}, bus,
      display_name, display, "ibus");
  // The candidate panel sets the desktop's first engine (the US layout) as it starts, as it does
  // at a user's login. An engine chosen before that cancels the panel's request, and the panel
  // (ibus-ui-gtk3 1.5.27) then crashes: no candidate window would ever show. So the test picks
  // its engine once the panel is up and has set its own.
  const bool panel_up = PollUntil(
      kDeadline,
      [&] {
        bool engine_set = false;
        Run({"ibus", "engine"}, &engine_set);
        return engine_set && NameOwned("org.freedesktop.IBus.Panel");
      },
      milliseconds(100));
  if (!panel_up) throw std::runtime_error("the ibus panel did not start: " + Errors());
  // The engine's process starts now, before any program's context wants it: started on demand
  // it may take longer than the daemon waits for it on a busy machine.
  UseEngine(engine);
}

IbusServer::~IbusServer() { daemon_->Stop(SIGTERM, kDeadline); }

// The engine goes to the global setting and to the context that has the keyboard, if any.
void IbusServer::UseEngine(const IbusEngine& engine) {
  // The daemon takes an engine once it has loaded its component list. (The tool's exit code
  // says nothing: it fails also when the engine was taken.)
  const bool chosen = PollUntil(
      kDeadline,
      [&] {
        Run({"ibus", "engine", engine.name});
        return Run({"ibus", "engine"}) == engine.name + "\n";
      },
      milliseconds(100));
  if (!chosen) {
    throw std::runtime_error("ibus did not take the engine " + engine.name + ": " + Errors());
  }
  // Keys reach the engine only once its own process is on the daemon's bus; until then the
  // daemon hands them back untouched.
  const bool running = PollUntil(
      kDeadline, [&] { return NameOwned(engine.component); }, milliseconds(100));
  if (!running)
    throw std::runtime_error("the engine " + engine.name + " did not start: " + Errors());
}

bool IbusServer::NameOwned(const std::string& name) {
  bool succeeded = false;
  const std::string owned = Run(
      {"gdbus", "call", "--address", Address(), "--dest", "org.freedesktop.DBus", "--object-path",
       "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", name},
      &succeeded);
  return succeeded && owned == "(true,)\n";
}

std::string IbusServer::Run(const std::vector<std::string>& arguments, bool* succeeded) {
  bool ignored = false;
  return RunTool(arguments, ServerEnvironment(bus_, display_name_),
                 succeeded != nullptr ? succeeded : &ignored);
}

// The daemon's own bus, whose address it leaves in the home for the display; read once found,
// as it stays for the daemon's life.
const std::string& IbusServer::Address() {
  if (address_.empty()) {
    address_ = Run({"ibus", "address"});
    while (!address_.empty() && address_.back() == '\n') address_.pop_back();
  }
  return address_;
}

bool IbusServer::ContextFocused() {
  bool succeeded = false;
  const std::string context = Run(
      {"gdbus", "call", "--address", Address(), "--dest", "org.freedesktop.IBus", "--object-path",
       "/org/freedesktop/IBus", "--method", "org.freedesktop.IBus.CurrentInputContext"},
      &succeeded);
  return succeeded && context.find("InputContext_") != std::string::npos;
}

Fcitx5Server::Fcitx5Server(const accessibility_tests::SessionBus& bus,
                           const std::string& display_name, Display* display, Style style)
    : bus_(bus) {
  const std::filesystem::path folder = ConfigHome() / "fcitx5";
  WriteFile(folder / "profile",
            "[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=pinyin\n\n"
            "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n"
            "[Groups/0/Items/1]\nName=pinyin\nLayout=\n\n"
            "[GroupOrder]\n0=Default\n");
  WriteFile(folder / "conf" / "xim.conf",
            style == Style::kOnTheSpot ? "UseOnTheSpot=True\n" : "UseOnTheSpot=False\n");
  daemon_ = StartServer("fcitx5", {"--disable=wayland,waylandim,ibusfrontend,fcitx4frontend"}, bus,
                        display_name, display, "fcitx");
}

Fcitx5Server::~Fcitx5Server() { daemon_->Stop(SIGTERM, kDeadline); }

bool Fcitx5Server::ContextFocused(std::string_view program) {
  // "IC [...] program:rgb-test frontend:xim cap:... focus:1", one line a context.
  bool succeeded = false;
  const std::string info =
      RunTool({"gdbus", "call", "--session", "--dest", "org.fcitx.Fcitx5", "--object-path",
               "/controller", "--method", "org.fcitx.Fcitx.Controller1.DebugInfo"},
              {{"DBUS_SESSION_BUS_ADDRESS", bus_.Address()}}, &succeeded);
  // gdbus prints the text as a quoted string with its line breaks as "\n".
  std::size_t at = 0;
  const std::string wanted = "program:" + std::string(program) + " frontend:xim";
  while ((at = info.find(wanted, at)) != std::string::npos) {
    const std::size_t end = info.find("\\n", at);
    if (info.substr(at, end - at).find("focus:1") != std::string::npos) return succeeded;
    ++at;
  }
  return false;
}

}  // namespace test_support
