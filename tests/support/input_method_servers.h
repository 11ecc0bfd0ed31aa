// The input methods people type Chinese and Korean with, private to one test: ibus (its daemon,
// XIM server and candidate panel) with the engine the test picks, and fcitx5 with a profile the
// test writes. Each runs on the test's own session bus and X server, keeps its settings in the
// test's own home (test_home.h), and is stopped by its process id; what it started goes with the
// bus. Every wait has a deadline.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/accessibility_buses.h"
#include "tests/support/child_process.h"

namespace test_support {

// Whether the root window of `display` lists the XIM server `name` ("ibus", "fcitx") in
// XIM_SERVERS, waiting for it up to the deadline.
bool WaitForXimServer(Display* display, std::string_view name);

// An ibus engine by its name and the bus name its process takes (its component's).
struct IbusEngine {
  std::string name;
  std::string component;
};
inline const IbusEngine kLibpinyin{"libpinyin", "org.freedesktop.IBus.Libpinyin"};
inline const IbusEngine kHangul{"hangul", "org.freedesktop.IBus.Hangul"};

class IbusServer {
 public:
  // Starts ibus-daemon with its XIM server and its candidate panel for the X server
  // `display_name` (reached by the test through `display`) over `bus`, with `engine` running.
  // Throws when the XIM server does not announce itself or the engine does not start.
  IbusServer(const accessibility_tests::SessionBus& bus, const std::string& display_name,
             Display* display, const IbusEngine& engine);
  ~IbusServer();
  IbusServer(const IbusServer&) = delete;
  IbusServer& operator=(const IbusServer&) = delete;

  // Whether a program's input context has the keyboard (the program connected and focused it).
  // The daemon makes the context's engine after that, and hands keys back untouched until then.
  bool ContextFocused();
  // Makes `engine` the engine of the context that has the keyboard, and of contexts focused
  // later, and waits for its process. Throws when that does not happen. A context made before
  // takes the daemon's default (the keyboard layout's engine), so a test calls this once the
  // program's context has the keyboard.
  void UseEngine(const IbusEngine& engine);
  std::string Errors() const { return daemon_->StandardError(); }

 private:
  std::string Run(const std::vector<std::string>& arguments, bool* succeeded = nullptr);
  // Whether `name` has an owner on the daemon's own bus.
  bool NameOwned(const std::string& name);
  const std::string& Address();

  const accessibility_tests::SessionBus& bus_;
  std::string display_name_;
  std::unique_ptr<ChildProcess> daemon_;
  std::string address_;  // empty until the daemon has told it
};

class Fcitx5Server {
 public:
  // The styles fcitx5 offers over XIM: over the spot only by default, on the spot when its
  // configuration says so.
  enum class Style { kOverTheSpot, kOnTheSpot };

  // Writes a profile whose input methods are the US keyboard and pinyin (Ctrl+Space switches
  // between them) and the XIM front end's style, then starts fcitx5 for `display_name` over
  // `bus`. Throws when it does not announce itself.
  Fcitx5Server(const accessibility_tests::SessionBus& bus, const std::string& display_name,
               Display* display, Style style);
  ~Fcitx5Server();
  Fcitx5Server(const Fcitx5Server&) = delete;
  Fcitx5Server& operator=(const Fcitx5Server&) = delete;

  // Whether an input context of `program` over XIM has the keyboard.
  bool ContextFocused(std::string_view program);
  std::string Errors() const { return daemon_->StandardError(); }

 private:
  const accessibility_tests::SessionBus& bus_;
  std::unique_ptr<ChildProcess> daemon_;
};

}  // namespace test_support
