#pragma once

// Keeping measured CPUs awake: the virtual machines halt idle CPUs and
// waking one costs milliseconds at p99, so a latency bench pins each party
// to its own CPUs and runs a lowest-priority (SCHED_IDLE) spinner on each
// measured CPU. A spinner gives way to any real thread at once; it only
// stops the CPU from going to sleep between requests.

#include <atomic>
#include <expected>
#include <string>
#include <thread>
#include <vector>

namespace zazava::bench {

// Pins the calling thread to `cpus`.
std::expected<void, std::string> pin_current_thread(const std::vector<int>& cpus);

// "3-6" or "3,4,5" into CPU numbers; empty when malformed.
std::vector<int> parse_cpu_list(std::string_view text);

class CpuSpinners {
 public:
  explicit CpuSpinners(const std::vector<int>& cpus);
  ~CpuSpinners();
  CpuSpinners(const CpuSpinners&) = delete;
  CpuSpinners& operator=(const CpuSpinners&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

}  // namespace zazava::bench
