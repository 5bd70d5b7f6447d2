// Cold start of the desktop program to "setup-complete" (the UI browser
// left out with ZAZAVA_SKIP_MAIN_WINDOW), against a bare program that opens
// the same two SQLite files. Each iteration starts from a fresh data folder.
// Both report the minimum, median and maximum of their 20 starts (a mean
// would hide a slow outlier); the ratio of the two medians is the counter
// "ratio_to_bare_sqlite_open" of the desktop benchmark (run both in one
// invocation).
//
//   build-release/bench/startup_bench

#include <signal.h>
#include <stdlib.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "bench/reference_ratio.h"
#include "common/process/child_process.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using zazava::process::Environment;

// Adds min_ms, median_ms and max_ms of the iterations' times; returns the
// median.
double report_spread(benchmark::State& state, std::vector<double> seconds) {
  if (seconds.empty()) return 0;
  std::ranges::sort(seconds);
  const std::size_t middle = seconds.size() / 2;
  const double median =
      seconds.size() % 2 == 1 ? seconds[middle] : (seconds[middle - 1] + seconds[middle]) / 2;
  state.counters["min_ms"] = seconds.front() * 1e3;
  state.counters["median_ms"] = median * 1e3;
  state.counters["max_ms"] = seconds.back() * 1e3;
  return median;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

fs::path fresh_folder() {
  std::string pattern = (fs::temp_directory_path() / "zazava-bench-XXXXXX").string();
  return ::mkdtemp(pattern.data());
}

// Starts `program`, waits until its output holds `needle`, then ends it.
double time_to_output(const fs::path& program, std::vector<std::string> args, Environment env,
                      const fs::path& out, const std::string& needle) {
  boost::asio::io_context io;
  zazava::process::SpawnOptions options;
  options.program = program;
  options.args = std::move(args);
  options.env = std::move(env);
  options.stdout_ = zazava::process::Stdio::file(out);
  options.stderr_ = zazava::process::Stdio::null();
  const auto start = std::chrono::steady_clock::now();
  auto child = zazava::process::spawn_process(io.get_executor(), options);
  if (!child) return -1;
  while (read_text(out).find(needle) == std::string::npos) {
    if (!child->running() && child->try_wait()) break;
    std::this_thread::sleep_for(200us);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (child->running()) child->terminate_blocking(10s);
  return seconds;
}

void BM_BareSqliteOpen(benchmark::State& state) {
  std::vector<double> times;
  for (auto _ : state) {
    const fs::path folder = fresh_folder();
    const double seconds =
        time_to_output(ZAZAVA_BARE_SQLITE_OPEN, {folder.string()},
                       zazava::process::current_environment(), folder / "out.txt", "opened");
    state.SetIterationTime(seconds);
    times.push_back(seconds);
    fs::remove_all(folder);
  }
  zazava::bench::keep_reference("bare_sqlite_open", report_spread(state, std::move(times)));
}
BENCHMARK(BM_BareSqliteOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ZazavaColdStartToSetupComplete(benchmark::State& state) {
  std::vector<double> times;
  for (auto _ : state) {
    const fs::path folder = fresh_folder();
    Environment env = zazava::process::current_environment();
    env["XDG_DATA_HOME"] = (folder / "data").string();
    env["XDG_STATE_HOME"] = (folder / "state").string();
    env["XDG_RUNTIME_DIR"] = (folder / "run").string();
    env["XDG_CONFIG_HOME"] = (folder / "config").string();
    env["ZAZAVA_SKIP_MAIN_WINDOW"] = "1";
    fs::create_directories(folder / "run");
    fs::permissions(folder / "run", fs::perms::owner_all);
    const double seconds =
        time_to_output(ZAZAVA_DESKTOP_BINARY, {}, env, folder / "out.txt", "phase=setup-complete");
    state.SetIterationTime(seconds);
    times.push_back(seconds);
    fs::remove_all(folder);
  }
  zazava::bench::report_ratio(state, "bare_sqlite_open", report_spread(state, std::move(times)));
}
BENCHMARK(BM_ZazavaColdStartToSetupComplete)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
