// What zelm's request log costs per request, in bytes handed to the kernel
// (wchar of /proc/self/io, every thread of the process) and in time, beside a
// bare append of the same entry's text to a file in the same run (the floor
// for a log whose cost follows the entry, not the file).
//
// The log is full (500 entries, the size the file keeps once the sidecar has
// served a while), so each snapshot is the whole file:
//   per_completion: a snapshot written after every completion, the way the
//                   log was kept before its writer coalesced;
//   coalesced:      completions only mark the log; its writer thread writes
//                   at most one snapshot a second, and one more when the log
//                   is closed (counted here);
// in a burst (requests back to back) and at steady rates of 1,000 and 100
// requests a second. Counters: bytes_per_request, ms_per_10k (time for
// 10,000 requests), file_writes, and the same two figures of the bare
// append with the ratios to them.
#include <benchmark/benchmark.h>

#include "common/json/record.h"
#include "zelm/server/routes/zazava/request_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using zelm::target_route::kRequestLogLimit;
using zelm::target_route::RequestLogFields;
using zelm::target_route::RequestLogStore;

// Bytes this process has passed to write(2) and its kin so far.
std::uint64_t bytes_written_so_far() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value)
    if (key == "wchar:") return value;
  return 0;
}

class ScratchFolder {
 public:
  ScratchFolder() {
    path_ = fs::temp_directory_path() / ("request-log-bench-" + std::to_string(::getpid()));
    fs::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

RequestLogFields request_fields(std::size_t number) {
  return {"deepseek-main", "deepseek",
          "deepseek",      "deepseek-chat-" + std::to_string(number % 7),
          "deepseek-chat", number % 2 == 0};
}

struct Measured {
  double seconds = 0;
  std::uint64_t bytes = 0;
  std::uint64_t file_writes = 0;
};

enum class Mode { per_completion, coalesced };

// Sends `requests` requests through a full log, `rate` a second (none: back
// to back), and closes the log; the close is measured too.
Measured run_log(Mode mode, std::size_t requests, std::optional<double> rate) {
  ScratchFolder folder;
  // The old way had no writer thread: here the thread writes once at the
  // first completion and then waits past the end of the run.
  const auto interval = mode == Mode::per_completion ? std::chrono::milliseconds(24h)
                                                     : zelm::target_route::kRequestLogWriteInterval;
  std::optional<RequestLogStore> store(std::in_place, folder.path() / "request-logs.json",
                                       interval);
  for (std::size_t i = 0; i < kRequestLogLimit; ++i)
    store->complete(store->begin(request_fields(i)), 200, std::nullopt);
  store->persist();
  const auto bytes_before = bytes_written_so_far();
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < requests; ++i) {
    if (rate) std::this_thread::sleep_until(start + std::chrono::duration<double>(i / *rate));
    store->complete(store->begin(request_fields(i)), 200, std::nullopt);
    if (mode == Mode::per_completion) store->persist();
  }
  store.reset();  // a clean stop: the coalesced writer writes what is left
  Measured measured;
  measured.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  measured.bytes = bytes_written_so_far() - bytes_before;
  // Every write is a whole snapshot of the full log, the final one included.
  const auto snapshot = fs::file_size(folder.path() / "request-logs.json");
  measured.file_writes = (measured.bytes + snapshot / 2) / snapshot;
  return measured;
}

// The floor: each request's entry, in the file's layout, appended to a file.
Measured run_bare_append(std::size_t requests, std::optional<double> rate) {
  ScratchFolder folder;
  RequestLogStore entries(std::nullopt);
  const int fd = ::open((folder.path() / "append.json").c_str(),
                        O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  const auto bytes_before = bytes_written_so_far();
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < requests; ++i) {
    if (rate) std::this_thread::sleep_until(start + std::chrono::duration<double>(i / *rate));
    entries.complete(entries.begin(request_fields(i)), 200, std::nullopt);
    const auto text =
        zazava::json::to_json(entries.entries(1).front(), zazava::json::TextWriter::Style::pretty);
    benchmark::DoNotOptimize(::write(fd, text.data(), text.size()));
  }
  ::close(fd);
  Measured measured;
  measured.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  measured.bytes = bytes_written_so_far() - bytes_before;
  return measured;
}

void report(benchmark::State& state, const Measured& log, const Measured& bare,
            std::size_t requests) {
  const auto per_request = [&](const Measured& m) {
    return static_cast<double>(m.bytes) / static_cast<double>(requests);
  };
  const auto per_10k = [&](const Measured& m) {
    return m.seconds * 1000.0 * 10'000.0 / static_cast<double>(requests);
  };
  state.counters["bytes_per_request"] = per_request(log);
  state.counters["ms_per_10k"] = per_10k(log);
  state.counters["file_writes"] = static_cast<double>(log.file_writes);
  state.counters["bare_bytes_per_request"] = per_request(bare);
  state.counters["bare_ms_per_10k"] = per_10k(bare);
  state.counters["bytes_ratio_to_bare"] = per_request(log) / per_request(bare);
  state.counters["time_ratio_to_bare"] = per_10k(log) / per_10k(bare);
}

// Range 0: requests a second (0: back to back). The per-completion burst
// sends 1,000 requests, not 10,000: each one rewrites and syncs the whole
// file, and 10,000 of them would put 2 GB on the shared disk.
void BM_RequestLog(benchmark::State& state, Mode mode) {
  const auto rate_arg = state.range(0);
  const std::optional<double> rate =
      rate_arg > 0 ? std::optional<double>(static_cast<double>(rate_arg)) : std::nullopt;
  const std::size_t requests = rate ? static_cast<std::size_t>(*rate * 2)  // two seconds
                               : mode == Mode::per_completion ? 1'000
                                                              : 10'000;
  for (auto _ : state) {
    const auto log = run_log(mode, requests, rate);
    const auto bare = run_bare_append(requests, rate);
    state.SetIterationTime(log.seconds);
    report(state, log, bare, requests);
  }
}

// A burst, then 1,000 and 100 requests a second; one run each (a run of the
// old way at a fixed rate takes seconds).
void rates(benchmark::internal::Benchmark* bench) {
  bench->Arg(0)->Arg(1000)->Arg(100)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_RequestLog, per_completion, Mode::per_completion)->Apply(rates);
BENCHMARK_CAPTURE(BM_RequestLog, coalesced, Mode::coalesced)->Apply(rates);

}  // namespace

BENCHMARK_MAIN();
