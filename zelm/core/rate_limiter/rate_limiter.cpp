#include "zelm/core/rate_limiter/rate_limiter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace zelm::core {

namespace {

using Clock = RateLimiter::Clock;

std::uint64_t whole_seconds(Clock::duration duration) {
  if (duration <= Clock::duration::zero()) return 0;
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(duration).count());
}

}  // namespace

RateLimiter::RateLimiter(RateLimitAlgorithm algorithm, std::uint32_t limit, bool enabled,
                         std::size_t max_entries)
    : algorithm_(algorithm),
      limit_(limit),
      enabled_(enabled),
      max_entries_per_shard_(std::max<std::size_t>(1, max_entries / kShards)) {}

// An entry that no longer limits anything: no request inside the window and,
// for the bucket, refilled to capacity by now.
bool RateLimiter::is_idle(const Entry& entry, Clock::time_point now) const {
  if (!entry.requests.empty() && entry.requests.back() > now - kWindow) return false;
  if (algorithm_ != RateLimitAlgorithm::kTokenBucket) return true;
  const double elapsed = std::chrono::duration<double>(now - entry.last_refill).count();
  return entry.tokens + elapsed * static_cast<double>(limit_) / 60.0 >= static_cast<double>(limit_);
}

void RateLimiter::make_room(Shard& shard, Clock::time_point now) {
  std::erase_if(shard.entries, [&](const auto& item) { return is_idle(item.second, now); });
  if (shard.entries.size() < max_entries_per_shard_) return;
  auto oldest = std::min_element(
      shard.entries.begin(), shard.entries.end(),
      [](const auto& a, const auto& b) { return a.second.last_used < b.second.last_used; });
  shard.entries.erase(oldest);
}

RateLimiter::Entry& RateLimiter::entry_for(Shard& shard, std::string_view key,
                                           Clock::time_point now) {
  auto it = shard.entries.find(std::string(key));
  if (it != shard.entries.end()) return it->second;
  if (shard.entries.size() >= max_entries_per_shard_) make_room(shard, now);
  Entry entry;
  entry.last_refill = now;
  entry.tokens = algorithm_ == RateLimitAlgorithm::kTokenBucket ? static_cast<double>(limit_) : 0;
  return shard.entries.emplace(std::string(key), std::move(entry)).first->second;
}

RateLimitDecision RateLimiter::check(std::string_view key, Clock::time_point now) {
  if (!enabled_) return {true, limit_, 0};
  Shard& shard = shards_[std::hash<std::string_view>{}(key) % kShards];
  std::lock_guard lock(shard.mutex);
  Entry& entry = entry_for(shard, key, now);
  entry.last_used = now;
  RateLimitDecision decision;
  switch (algorithm_) {
    case RateLimitAlgorithm::kSlidingWindow:
      decision = sliding_window(entry, key, now);
      break;
    case RateLimitAlgorithm::kFixedWindow:
      decision = fixed_window(entry, now);
      break;
    case RateLimitAlgorithm::kTokenBucket:
      decision = token_bucket(entry, now);
      break;
  }
  if (!decision.allowed) decision.retry_after = std::max<std::uint64_t>(1, decision.retry_after);
  return decision;
}

RateLimitDecision RateLimiter::sliding_window(Entry& entry, std::string_view,
                                              Clock::time_point now) {
  while (!entry.requests.empty() && entry.requests.front() <= now - kWindow) {
    entry.requests.pop_front();
  }
  const std::size_t count = entry.requests.size();
  RateLimitDecision decision;
  decision.remaining = count >= limit_ ? 0 : static_cast<std::uint32_t>(limit_ - count);
  decision.allowed = count < limit_;
  const std::uint64_t retry = entry.requests.empty()
                                  ? static_cast<std::uint64_t>(kWindow.count())
                                  : whole_seconds(kWindow - (now - entry.requests.front()));
  if (decision.allowed) {
    entry.requests.push_back(now);
    if (decision.remaining > 0) --decision.remaining;
  } else {
    decision.retry_after = retry;
  }
  return decision;
}

RateLimitDecision RateLimiter::fixed_window(Entry& entry, Clock::time_point now) {
  if (!entry.requests.empty() && now - entry.requests.front() >= kWindow) entry.requests.clear();
  const Clock::time_point start = entry.requests.empty() ? now : entry.requests.front();
  const std::size_t count = entry.requests.size();
  RateLimitDecision decision;
  decision.remaining = count >= limit_ ? 0 : static_cast<std::uint32_t>(limit_ - count);
  decision.allowed = count < limit_;
  if (decision.allowed) {
    entry.requests.push_back(now);
    if (decision.remaining > 0) --decision.remaining;
  } else {
    decision.retry_after = whole_seconds(kWindow - (now - start));
  }
  return decision;
}

RateLimitDecision RateLimiter::token_bucket(Entry& entry, Clock::time_point now) {
  // The refill rate counts a minute of 60 seconds whatever the window is.
  const double rate = static_cast<double>(limit_) / 60.0;
  const double elapsed =
      now > entry.last_refill ? std::chrono::duration<double>(now - entry.last_refill).count() : 0;
  entry.tokens = std::min(entry.tokens + elapsed * rate, static_cast<double>(limit_));
  entry.last_refill = now;
  RateLimitDecision decision;
  decision.remaining = static_cast<std::uint32_t>(std::clamp(entry.tokens, 0.0, 4294967295.0));
  if (entry.tokens >= 1.0) {
    decision.allowed = true;
    entry.tokens -= 1.0;
    if (decision.remaining > 0) --decision.remaining;
    return decision;
  }
  decision.allowed = false;
  if (rate <= 0) {
    decision.retry_after = static_cast<std::uint64_t>(kWindow.count());
  } else {
    const double seconds = std::ceil((1.0 - entry.tokens) / rate);
    decision.retry_after = seconds >= 18446744073709551615.0
                               ? std::numeric_limits<std::uint64_t>::max()
                               : static_cast<std::uint64_t>(seconds);
  }
  return decision;
}

void RateLimiter::cleanup(Clock::time_point now) {
  // When the clock is younger than the window nothing expires.
  const bool can_expire = now.time_since_epoch() >= kWindow;
  const auto cutoff = can_expire ? now - kWindow : Clock::time_point{};
  for (auto& shard : shards_) {
    std::lock_guard lock(shard.mutex);
    for (auto it = shard.entries.begin(); it != shard.entries.end();) {
      auto& requests = it->second.requests;
      if (can_expire) {
        while (!requests.empty() && requests.front() <= cutoff)
          requests.pop_front();
      }
      if (requests.empty() && it->second.tokens >= static_cast<double>(limit_)) {
        it = shard.entries.erase(it);
      } else {
        ++it;
      }
    }
  }
}

std::size_t RateLimiter::size() const {
  std::size_t total = 0;
  for (const auto& shard : shards_) {
    std::lock_guard lock(shard.mutex);
    total += shard.entries.size();
  }
  return total;
}

}  // namespace zelm::core
