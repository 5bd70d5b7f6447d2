#include "zelm/core/rate_limiter/rate_limiter.h"

#include <gtest/gtest.h>

namespace zelm::core {
namespace {

using namespace std::chrono_literals;
using Clock = RateLimiter::Clock;

// A start well past the clock's origin, so that windows can expire.
const Clock::time_point kStart = Clock::time_point{} + 24h;

TEST(RateLimiterTest, SlidingWindowCountsTheTrailingMinute) {
  RateLimiter limiter(RateLimitAlgorithm::kSlidingWindow, 2);
  EXPECT_TRUE(limiter.check("k", kStart).allowed);
  EXPECT_TRUE(limiter.check("k", kStart + 500ms).allowed);
  auto third = limiter.check("k", kStart + 900ms);
  EXPECT_FALSE(third.allowed);
  EXPECT_EQ(third.retry_after, 59u);
  EXPECT_EQ(limiter.check("k", kStart).retry_after, 60u);  // no time passed since the first
  EXPECT_TRUE(limiter.check("other", kStart + 900ms).allowed);
  EXPECT_TRUE(limiter.check("k", kStart + 61s).allowed);
}

TEST(RateLimiterTest, FixedWindowStartsAtTheKeysFirstRequest) {
  RateLimiter limiter(RateLimitAlgorithm::kFixedWindow, 1);
  EXPECT_TRUE(limiter.check("k", kStart + 30s).allowed);
  auto refused = limiter.check("k", kStart + 80s);
  EXPECT_FALSE(refused.allowed);
  EXPECT_EQ(refused.retry_after, 10u);
  EXPECT_TRUE(limiter.check("k", kStart + 90s).allowed);
}

TEST(RateLimiterTest, TokenBucketBurstsThenRefills) {
  RateLimiter limiter(RateLimitAlgorithm::kTokenBucket, 60);
  for (int i = 0; i < 60; ++i)
    ASSERT_TRUE(limiter.check("k", kStart).allowed) << i;
  auto refused = limiter.check("k", kStart);
  EXPECT_FALSE(refused.allowed);
  EXPECT_EQ(refused.retry_after, 1u);
  EXPECT_TRUE(limiter.check("k", kStart + 1s).allowed);
  EXPECT_FALSE(limiter.check("k", kStart + 1s).allowed);
  EXPECT_TRUE(limiter.check("k", kStart + 2s).allowed);
}

TEST(RateLimiterTest, ZeroLimitRefusesEverything) {
  for (auto algorithm : {RateLimitAlgorithm::kSlidingWindow, RateLimitAlgorithm::kFixedWindow,
                         RateLimitAlgorithm::kTokenBucket}) {
    RateLimiter limiter(algorithm, 0);
    auto decision = limiter.check("k", kStart);
    EXPECT_FALSE(decision.allowed);
    EXPECT_EQ(decision.retry_after, 60u);
  }
}

TEST(RateLimiterTest, DisabledLimiterAdmitsAndRecordsNothing) {
  RateLimiter limiter(RateLimitAlgorithm::kSlidingWindow, 0, /*enabled=*/false);
  EXPECT_TRUE(limiter.check("k", kStart).allowed);
  EXPECT_EQ(limiter.size(), 0u);
}

TEST(RateLimiterTest, CleanupDropsOnlyIdleFullBuckets) {
  RateLimiter limiter(RateLimitAlgorithm::kTokenBucket, 60);
  limiter.check("k", kStart);
  limiter.cleanup(kStart + 61s);
  EXPECT_EQ(limiter.size(), 1u);  // the stored balance (59) is below the limit
  RateLimiter windows(RateLimitAlgorithm::kSlidingWindow, 5);
  windows.check("k", kStart);
  windows.cleanup(kStart + 61s);
  EXPECT_EQ(windows.size(), 1u);  // window entries keep a balance of 0
}

TEST(RateLimiterTest, MapStaysBoundedUnderManyKeys) {
  RateLimiter limiter(RateLimitAlgorithm::kSlidingWindow, 1, true, /*max_entries=*/160);
  for (int i = 0; i < 5000; ++i)
    limiter.check("key" + std::to_string(i), kStart + i * 1ms);
  EXPECT_LE(limiter.size(), 160u);
  // A key seen a moment ago is still limited.
  EXPECT_FALSE(limiter.check("key4999", kStart + 5000ms).allowed);
}

}  // namespace
}  // namespace zelm::core
