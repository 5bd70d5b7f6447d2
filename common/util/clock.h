#pragma once

#include <cstdint>

namespace zazava {

// Milliseconds since the Unix epoch; 0 when the clock reads before the epoch.
std::uint64_t now_ms() noexcept;

}  // namespace zazava
