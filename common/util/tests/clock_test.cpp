#include "common/util/clock.h"

#include <gtest/gtest.h>

namespace zazava {
namespace {

TEST(ClockTest, NowIsAfterTheYear2020AndMonotonicEnoughForStamps) {
  const auto first = now_ms();
  EXPECT_GT(first, 1'577'836'800'000u);
  EXPECT_GE(now_ms(), first);
}

}  // namespace
}  // namespace zazava
