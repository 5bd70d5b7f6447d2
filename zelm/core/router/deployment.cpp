#include "zelm/core/router/deployment.h"

#include <chrono>
#include <cmath>
#include <limits>

namespace zelm::router {

namespace {

std::optional<std::uint32_t> limit_or_none(std::uint32_t value) {
  if (value == 0) return std::nullopt;
  return value;
}

std::uint64_t now_seconds() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  if (since_epoch.count() < 0) return 0;
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
}

}  // namespace

std::uint32_t deployment_weight(float weight) {
  constexpr double kMax = std::numeric_limits<std::uint32_t>::max();
  if (std::isnan(weight)) return 1;
  const double rounded = std::round(std::max(static_cast<double>(weight), 1.0));
  return static_cast<std::uint32_t>(std::min(rounded, kMax));
}

Deployment build_deployment(std::string id, std::shared_ptr<providers::ProviderClient> provider,
                            std::string model, const config::ProviderConfig& entry) {
  Deployment deployment;
  deployment.tpm_limit = limit_or_none(entry.tpm);
  deployment.rpm_limit = limit_or_none(entry.rpm);
  deployment.max_parallel_requests = limit_or_none(entry.max_concurrent_requests);
  deployment.timeout_secs = entry.timeout;
  deployment.weight = deployment_weight(entry.weight);
  deployment.id = std::move(id);
  deployment.model_name = model;
  deployment.model = std::move(model);
  deployment.tags = entry.tags;
  deployment.provider = std::move(provider);
  deployment.created_at = now_seconds();
  return deployment;
}

}  // namespace zelm::router
