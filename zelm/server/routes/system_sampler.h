#pragma once

#include <cstdint>

namespace zelm::server {

struct SystemSample {
  std::uint64_t memory_used_bytes = 0;  // total minus available physical memory
  double cpu_percent = 0;               // machine-wide, since the previous sample
};

// One process-wide sampler behind a lock; the first sample reports 0 CPU.
SystemSample sample_system();

}  // namespace zelm::server
