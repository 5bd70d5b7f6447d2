#include "zelm/core/router/deployment.h"

#include <gtest/gtest.h>

#include <limits>

namespace zelm::router {
namespace {

TEST(DeploymentTest, WeightIsAtLeastOneAndRoundedHalfAwayFromZero) {
  struct Case {
    float weight;
    std::uint32_t expected;
  };
  const Case cases[] = {{0.4f, 1},
                        {0.0f, 1},
                        {-3.0f, 1},
                        {2.5f, 3},
                        {2.49f, 2},
                        {100.0f, 100},
                        {std::numeric_limits<float>::infinity(), 4294967295u},
                        {1e20f, 4294967295u}};
  for (const auto& c : cases) {
    EXPECT_EQ(deployment_weight(c.weight), c.expected) << c.weight;
  }
}

TEST(DeploymentTest, BuiltFromTheEntryWithZeroLimitsAsNone) {
  config::ProviderConfig entry;
  entry.name = "p";
  entry.models = {"a", "b"};
  entry.tags = {"fast"};
  entry.tpm = 0;
  entry.rpm = 60;
  entry.timeout = 45;
  entry.weight = 2.5f;
  std::vector<Deployment> built;
  for (const auto& model : entry.models) {
    built.push_back(build_deployment(entry.name + "-" + model, nullptr, model, entry));
  }
  ASSERT_EQ(built.size(), 2u);
  EXPECT_EQ(built[0].id, "p-a");
  EXPECT_EQ(built[1].id, "p-b");
  EXPECT_EQ(built[1].model, "b");
  EXPECT_EQ(built[1].model_name, "b");
  EXPECT_FALSE(built[0].tpm_limit);
  EXPECT_EQ(built[0].rpm_limit, 60u);
  EXPECT_EQ(built[0].max_parallel_requests, 10u);
  EXPECT_EQ(built[0].timeout_secs, 45u);
  EXPECT_EQ(built[0].weight, 3u);
  EXPECT_EQ(built[0].tags, std::vector<std::string>{"fast"});
  EXPECT_EQ(built[0].total_requests, 0u);
  EXPECT_EQ(built[0].health, DeploymentHealth::kHealthy);
  EXPECT_GT(built[0].created_at, 1'700'000'000u);
}

}  // namespace
}  // namespace zelm::router
