#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zelm::core {

enum class RateLimitAlgorithm : std::uint8_t { kTokenBucket, kFixedWindow, kSlidingWindow };

struct RateLimitDecision {
  bool allowed = true;
  std::uint32_t remaining = 0;
  std::uint64_t retry_after = 0;  // seconds, at least 1 when refused
};

// Requests per client key and minute, shared by every worker. The map is
// split into shards with a lock each; one check holds its key's shard from
// lookup to update, so two requests of one key never both take the last
// admission. The map is bounded: a full shard first drops idle entries,
// then the one used longest ago.
class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kWindow{60};
  static constexpr std::size_t kDefaultMaxEntries = 100'000;

  RateLimiter(RateLimitAlgorithm algorithm, std::uint32_t limit, bool enabled = true,
              std::size_t max_entries = kDefaultMaxEntries);

  std::uint32_t limit() const noexcept { return limit_; }
  RateLimitAlgorithm algorithm() const noexcept { return algorithm_; }

  // Checks one request of `key` and records it when admitted.
  RateLimitDecision check(std::string_view key, Clock::time_point now = Clock::now());

  // Drops request instants older than the window, and entries left with none
  // and a full bucket (run every minute).
  void cleanup(Clock::time_point now = Clock::now());

  std::size_t size() const;

 private:
  static constexpr std::size_t kShards = 16;

  struct Entry {
    std::deque<Clock::time_point> requests;  // admitted requests, oldest first
    Clock::time_point last_refill;
    double tokens = 0;
    Clock::time_point last_used;
  };
  struct Shard {
    mutable std::mutex mutex;
    std::unordered_map<std::string, Entry> entries;
  };

  Entry& entry_for(Shard& shard, std::string_view key, Clock::time_point now);
  void make_room(Shard& shard, Clock::time_point now);
  bool is_idle(const Entry& entry, Clock::time_point now) const;
  RateLimitDecision sliding_window(Entry& entry, std::string_view key, Clock::time_point now);
  RateLimitDecision fixed_window(Entry& entry, Clock::time_point now);
  RateLimitDecision token_bucket(Entry& entry, Clock::time_point now);

  RateLimitAlgorithm algorithm_;
  std::uint32_t limit_;
  bool enabled_;
  std::size_t max_entries_per_shard_;
  std::array<Shard, kShards> shards_;
};

}  // namespace zelm::core
