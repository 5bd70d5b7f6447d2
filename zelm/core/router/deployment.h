#pragma once

// One routing deployment: a provider client serving one model under the
// limits of the provider entry it was built from.

#include "zelm/config/gateway_config.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zelm::providers {
class ProviderClient;
}

namespace zelm::router {

enum class DeploymentHealth : std::uint8_t { kHealthy, kDegraded, kCooldown };

struct Deployment {
  std::optional<std::uint32_t> tpm_limit;
  std::optional<std::uint32_t> rpm_limit;
  std::optional<std::uint32_t> max_parallel_requests;
  std::uint64_t timeout_secs = 0;
  std::uint32_t weight = 1;
  std::string id;
  std::string model;
  std::string model_name;
  std::vector<std::string> tags;
  std::shared_ptr<providers::ProviderClient> provider;

  // Usage and failure bookkeeping, all zero when built.
  std::uint64_t total_requests = 0;
  std::uint64_t total_failures = 0;
  std::uint64_t success_count = 0;
  std::uint64_t request_count = 0;
  std::uint64_t token_count = 0;
  std::uint32_t failure_count = 0;
  std::uint32_t successes_since_failure = 0;
  std::uint64_t last_failure_at = 0;
  std::uint64_t cooldown_until = 0;
  std::optional<double> average_latency_ms;

  std::uint64_t created_at = 0;  // seconds since the Unix epoch
  DeploymentHealth health = DeploymentHealth::kHealthy;
};

// The entry's weight as the router counts it: at least 1, rounded half away
// from zero, within 0..4294967295.
std::uint32_t deployment_weight(float weight);

// The deployment `id` ("{name}-{model}") of one model of `entry`: a limit of
// 0 is no limit; the tags are the entry's.
Deployment build_deployment(std::string id, std::shared_ptr<providers::ProviderClient> provider,
                            std::string model, const config::ProviderConfig& entry);

}  // namespace zelm::router
