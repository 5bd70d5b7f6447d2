#pragma once

// A benchmark and its reference run in the same program, one after the
// other; the reference keeps its time here and the benchmark after it
// reports the ratio of the two as the counter "ratio_to_<reference>", so
// that each figure comes with its comparison from the same minute.

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>

namespace zazava::bench {

// Wall-clock seconds since construction (a benchmark's whole timing loop).
class LoopClock {
 public:
  double seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Seconds per iteration of the loop `clock` has timed.
inline double per_iteration(const benchmark::State& state, const LoopClock& clock) {
  return state.iterations() > 0 ? clock.seconds() / static_cast<double>(state.iterations()) : 0;
}

inline std::map<std::string, double>& reference_times() {
  static std::map<std::string, double> times;
  return times;
}

// Keeps `seconds` (per iteration, or any cost where less is better) as the
// reference `name` for the benchmarks that follow in this run.
inline void keep_reference(const std::string& name, double seconds) {
  reference_times()[name] = seconds;
}

// Adds "ratio_to_<name>": `seconds` over the reference's. Nothing when the
// reference did not run (filtered out), since a ratio to another run's
// figure would not mean anything on a shared machine.
inline void report_ratio(benchmark::State& state, const std::string& name, double seconds) {
  const auto found = reference_times().find(name);
  if (found == reference_times().end() || found->second <= 0) return;
  state.counters["ratio_to_" + name] = seconds / found->second;
}

}  // namespace zazava::bench
