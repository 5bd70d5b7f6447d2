#include "zelm/config/gateway_config.h"

#include <filesystem>
#include <system_error>

namespace zelm::config {

std::vector<std::string> default_cors_methods() {
  return {"GET", "POST", "PUT", "DELETE", "OPTIONS"};
}

std::vector<std::string> default_cors_headers() {
  return {"authorization", "content-type", "x-requested-with"};
}

std::vector<std::string> default_admin_roles() {
  return {"admin", "superuser"};
}

std::string default_pricing_file_path() {
  constexpr const char* kRelative = "config/model_prices_extended.json";
  std::error_code ec;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || !executable.has_parent_path()) return kRelative;
  return (executable.parent_path() / kRelative).string();
}

RetryConfig default_provider_retry() {
  return RetryConfig{100, 5000, 2.0, 0.1};
}

ProviderHealthCheckConfig default_provider_health_check() {
  ProviderHealthCheckConfig config;
  config.expected_codes = {200};
  return config;
}

const char* rate_limit_strategy_display_name(RateLimitStrategy strategy) {
  switch (strategy) {
    case RateLimitStrategy::kTokenBucket:
      return "TokenBucket";
    case RateLimitStrategy::kFixedWindow:
      return "FixedWindow";
    case RateLimitStrategy::kSlidingWindow:
      return "SlidingWindow";
  }
  return "TokenBucket";
}

const char* routing_strategy_name(RoutingStrategy strategy) {
  switch (strategy) {
    case RoutingStrategy::kSimpleShuffle:
      return "SimpleShuffle";
    case RoutingStrategy::kLeastBusy:
      return "LeastBusy";
    case RoutingStrategy::kUsageBased:
      return "UsageBased";
    case RoutingStrategy::kLatencyBased:
      return "LatencyBased";
    case RoutingStrategy::kPriorityBased:
      return "PriorityBased";
    case RoutingStrategy::kRateLimitAware:
      return "RateLimitAware";
    case RoutingStrategy::kRoundRobin:
      return "RoundRobin";
  }
  return "RoundRobin";
}

}  // namespace zelm::config
