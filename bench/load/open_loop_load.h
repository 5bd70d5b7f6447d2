#pragma once

// An open-loop load generator: requests are scheduled at a fixed rate and
// each one's latency runs from its scheduled send time, so a server that
// falls behind shows the queueing it causes instead of slowing the client
// down (which a closed loop would hide). One thread busy-polls a set of
// keep-alive connections; a request waits for a free connection when all
// are busy, and that wait counts.

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace zazava::bench {

struct LoadLevel {
  std::uint16_t port = 0;
  // The complete request bytes, sent as they are on each connection.
  std::string request;
  double rate_per_s = 1000;
  std::chrono::milliseconds duration{2000};
  int connections = 100;
  // How long to wait for the last answers after the schedule ends.
  std::chrono::milliseconds grace{3000};
};

struct LoadResult {
  // Milliseconds from the scheduled send time: to the last byte of the
  // answer, and to its first byte.
  std::vector<double> latencies_ms;
  std::vector<double> first_byte_ms;
  std::uint64_t scheduled = 0;
  std::uint64_t failed = 0;      // not 200, or the connection ended
  std::uint64_t unanswered = 0;  // still open when the grace ran out
  double seconds = 0;            // from the first scheduled send to the last answer

  double percentile(double q) const;
  double first_byte_percentile(double q) const;
  double answered_per_s() const;
};

// Runs one level on the calling thread (which busy-polls).
std::expected<LoadResult, std::string> run_open_loop(const LoadLevel& level);

}  // namespace zazava::bench
