#include "bench/load/cpu_pinning.h"

#include <pthread.h>
#include <sched.h>

#include <charconv>
#include <cstring>

namespace zazava::bench {

std::expected<void, std::string> pin_current_thread(const std::vector<int>& cpus) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (const int cpu : cpus)
    CPU_SET(cpu, &set);
  if (::sched_setaffinity(0, sizeof set, &set) != 0)
    return std::unexpected(std::string("sched_setaffinity: ") + std::strerror(errno));
  return {};
}

std::vector<int> parse_cpu_list(std::string_view text) {
  std::vector<int> cpus;
  while (!text.empty()) {
    const auto comma = text.find(',');
    const auto part = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    const auto dash = part.find('-');
    int first = 0;
    int last = 0;
    const auto head = part.substr(0, dash);
    if (std::from_chars(head.data(), head.data() + head.size(), first).ec != std::errc{}) return {};
    last = first;
    if (dash != std::string_view::npos) {
      const auto tail = part.substr(dash + 1);
      if (std::from_chars(tail.data(), tail.data() + tail.size(), last).ec != std::errc{})
        return {};
    }
    if (last < first) return {};
    for (int cpu = first; cpu <= last; ++cpu)
      cpus.push_back(cpu);
  }
  return cpus;
}

CpuSpinners::CpuSpinners(const std::vector<int>& cpus) {
  for (const int cpu : cpus) {
    threads_.emplace_back([this, cpu] {
      (void)pin_current_thread({cpu});
      sched_param lowest{};
      (void)::pthread_setschedparam(::pthread_self(), SCHED_IDLE, &lowest);
      while (!stop_.load(std::memory_order_relaxed))
        __builtin_ia32_pause();
    });
  }
}

CpuSpinners::~CpuSpinners() {
  stop_ = true;
  for (auto& thread : threads_)
    thread.join();
}

}  // namespace zazava::bench
