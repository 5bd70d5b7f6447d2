#include "zelm/core/router/deployment.h"

#include "common/util/clock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zelm::router {

namespace {

std::optional<std::uint32_t> limit_or_none(std::uint32_t value) {
  if (value == 0) return std::nullopt;
  return value;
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
  deployment.created_at = zazava::now_ms() / 1000;
  return deployment;
}

}  // namespace zelm::router
