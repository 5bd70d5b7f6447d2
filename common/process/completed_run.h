#pragma once

// Runs a child to its end without blocking a thread: both output streams are
// read to their end (each kept up to a bound), the exit status is awaited,
// and an optional time limit ends the child's whole process group when it
// runs out. For probes and installers that must answer within a limit.

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>

#include "common/process/child_process.h"

namespace zazava::process {

struct RunLimits {
  // None: wait as long as it takes.
  std::optional<std::chrono::milliseconds> time_limit;
  // Bytes kept of each stream; the rest is read and dropped.
  std::size_t max_output_bytes = 1024 * 1024;
};

struct CompletedRun {
  ExitStatus status;
  std::string out;
  std::string err;
  // The limit ran out: the child's group was killed (SIGKILL) and reaped.
  bool timed_out = false;
};

// Spawns `options` with standard output and standard error on pipes (the
// other settings as given) on the calling coroutine's executor. Fails only
// when the child cannot be started, with spawn_process's text.
boost::asio::awaitable<std::expected<CompletedRun, std::string>> run_to_completion(
    SpawnOptions options, RunLimits limits);

}  // namespace zazava::process
