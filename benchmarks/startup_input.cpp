// Start-up in a UTF-8 character locale, where opening the input method costs most: the same
// launches as screen/startup (the program, the bare FLTK window opened as the program opens
// it, the same shown the toolkit's ordinary way, which opens the input method in the user's
// locale before its first frame, and the Xlib + Xft window), with every child in C.UTF-8.
#include "benchmarks/startup.h"
#include "benchmarks/suite.h"
#include "tests/support/scoped_variable.h"

namespace rgb_benchmarks {
namespace {

using test_support::ScopedVariable;

void StartUpInUtf8(benchmark::State& state) {
  const ScopedVariable all("LC_ALL", nullptr);
  const ScopedVariable character_type("LC_CTYPE", "C.UTF-8");
  MeasureStartUp(state);
}

}  // namespace

void RegisterStartupInputBenchmarks() { RegisterStartUp("screen/startup_utf8", StartUpInUtf8); }

}  // namespace rgb_benchmarks
