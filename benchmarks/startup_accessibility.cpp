// Start-up with screen readers in mind: the program to its complete first frame, and its peak
// memory, on desktops with and without the accessibility bus, launched in turns with the bare
// FLTK window that shows the same controls the toolkit's ordinary way (show() opens the display
// with the user's locale and its input method): the ceiling the program must stay under.
//
// Rows, by the session the launches run in:
//   no_session_bus       no session bus at all: nothing of the accessibility module is loaded
//   status_off           a session bus and the accessibility bus, its status off: after the
//                        first frame the program reads the status and loads nothing
//   status_on            the status on: after the first frame the module starts the AT-SPI
//                        bridge and registers the window with the accessibility bus
//   status_on_turned_off the same session with NO_AT_BRIDGE=1: the program as it was before it
//                        served screen readers
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "benchmarks/screens.h"
#include "benchmarks/startup.h"
#include "benchmarks/suite.h"
#include "tests/support/accessibility_buses.h"
#include "tests/support/scoped_variable.h"

namespace rgb_benchmarks {
namespace {

using test_support::ScopedVariable;

using accessibility_tests::AccessibilityBus;
using accessibility_tests::SessionBus;

enum class Session { kNoBus, kStatusOff, kStatusOn, kStatusOnTurnedOff };

void StartUpIn(benchmark::State& state, Session session) {
  std::unique_ptr<SessionBus> session_bus;
  std::unique_ptr<AccessibilityBus> accessibility_bus;
  if (session != Session::kNoBus) {
    session_bus = std::make_unique<SessionBus>();
    accessibility_bus = std::make_unique<AccessibilityBus>(*session_bus, LaunchDisplay());
    accessibility_bus->SetEnabled(session != Session::kStatusOff);
  }
  const ScopedVariable address("DBUS_SESSION_BUS_ADDRESS",
                               session_bus ? session_bus->Address().c_str() : nullptr);
  // Without an address, the standard place of the user's bus would be used.
  const ScopedVariable runtime(
      "XDG_RUNTIME_DIR", session == Session::kNoBus ? nullptr : std::getenv("XDG_RUNTIME_DIR"));
  const ScopedVariable off("NO_AT_BRIDGE", session == Session::kStatusOnTurnedOff ? "1" : nullptr);
  MeasureStartUps(
      state, {{"ours", RGB_PROGRAM}, {"bare_fltk_toolkit_open", RGB_BARE_WINDOW_TOOLKIT_OPEN}});
}

}  // namespace

void RegisterStartupAccessibilityBenchmarks() {
  const std::pair<const char*, Session> kSessions[] = {
      {"no_session_bus", Session::kNoBus},
      {"status_off", Session::kStatusOff},
      {"status_on", Session::kStatusOn},
      {"status_on_turned_off", Session::kStatusOnTurnedOff},
  };
  for (const auto& [name, session] : kSessions) {
    RegisterStartUp(std::string("screen/startup_accessibility/") + name,
                    [session](benchmark::State& state) { StartUpIn(state, session); });
  }
}

}  // namespace rgb_benchmarks
