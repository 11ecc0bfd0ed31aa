// Start-up to the complete first frame and peak memory, measured by launching programs in turns
// on a screen of their own (startup_benchmarks.cpp). Other files add rows of their own with it.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

namespace rgb_benchmarks {

struct StartUpProgram {
  const char* name;  // the prefix of its counters
  const char* path;  // started with no arguments, in this process's environment
};

// Launches each program once per iteration, in turns, and sets the counters
// NAME.frame_median_ms, NAME.frame_fastest_ms, NAME.rss_median_mib and the rest.
void MeasureStartUps(benchmark::State& state, const std::vector<StartUpProgram>& programs);

// The program, the bare FLTK windows and the Xlib + Xft window, in turns (screen/startup).
void MeasureStartUp(benchmark::State& state);

// Registers a start-up row on a screen of its own. Its launches are its repetitions: one run of
// a fixed number of rounds, whatever the command line says.
benchmark::internal::Benchmark* RegisterStartUp(const std::string& name,
                                                std::function<void(benchmark::State&)> body);

// The start-up rows with and without the accessibility bus (startup_accessibility.cpp).
void RegisterStartupAccessibilityBenchmarks();

}  // namespace rgb_benchmarks
