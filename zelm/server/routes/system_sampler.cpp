#include "zelm/server/routes/system_sampler.h"

#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

namespace zelm::server {

namespace {

struct CpuTimes {
  std::uint64_t busy = 0;
  std::uint64_t total = 0;
};

CpuTimes read_cpu_times() {
  std::ifstream stat("/proc/stat");
  std::string label;
  CpuTimes times;
  if (!(stat >> label) || label != "cpu") return times;
  std::uint64_t value = 0;
  for (int i = 0; stat >> value && i < 10; ++i) {
    times.total += value;
    if (i != 3 && i != 4) times.busy += value;  // idle and iowait
  }
  return times;
}

std::uint64_t meminfo_bytes(const std::string& text, const std::string& key) {
  const auto at = text.find(key + ":");
  if (at == std::string::npos) return 0;
  std::istringstream line(text.substr(at + key.size() + 1));
  std::uint64_t kib = 0;
  line >> kib;
  return kib * 1024;
}

std::mutex sampler_mutex;
CpuTimes previous_cpu;

}  // namespace

SystemSample sample_system() {
  SystemSample sample;
  {
    std::lock_guard lock(sampler_mutex);
    std::ifstream meminfo("/proc/meminfo");
    std::stringstream text;
    text << meminfo.rdbuf();
    const auto total = meminfo_bytes(text.str(), "MemTotal");
    const auto available = meminfo_bytes(text.str(), "MemAvailable");
    sample.memory_used_bytes = total >= available ? total - available : 0;
  }
  {
    std::lock_guard lock(sampler_mutex);
    const CpuTimes now = read_cpu_times();
    if (previous_cpu.total != 0 && now.total > previous_cpu.total) {
      sample.cpu_percent = 100.0 * static_cast<double>(now.busy - previous_cpu.busy) /
                           static_cast<double>(now.total - previous_cpu.total);
    }
    previous_cpu = now;
  }
  return sample;
}

}  // namespace zelm::server
