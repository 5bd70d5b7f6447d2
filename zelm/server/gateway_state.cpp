#include "zelm/server/gateway_state.h"

#include "common/log/log.h"
#include "zelm/config/validation/config_validation.h"

#include <fmt/format.h>

namespace zelm::server {

std::optional<std::filesystem::path> local_data_folder(const config::EnvLookup& env) {
  if (auto data = config::env_string(env, "XDG_DATA_HOME")) return std::filesystem::path(*data);
  if (auto home = config::env_string(env, "HOME")) {
    return std::filesystem::path(*home) / ".local" / "share";
  }
  return std::nullopt;
}

std::expected<GatewayServer, GatewayError> build_gateway_server(const config::GatewayConfig& config,
                                                                const config::EnvLookup& env) {
  const auto log = zazava::log::logger("varrow::server::builder");
  log->info("Creating HTTP server");
  if (auto cors = config::validate_cors_config(config.server.cors); !cors) {
    return std::unexpected(
        config::config_error(fmt::format("Invalid CORS configuration: {}", cors.error())));
  }
  const auto& balancer = config.router.load_balancer;
  if (balancer.sticky_sessions || balancer.session_timeout != 3600) {
    zazava::log::logger("varrow::core::router::gateway_config")
        ->warn(
            "Gateway router config contains load balancer fields not mapped to runtime "
            "RouterConfig yet; values are ignored sticky_sessions={} session_timeout={}",
            balancer.sticky_sessions, balancer.session_timeout);
  }
  if (config.providers.empty() && config::is_sidecar_mode(env)) {
    log->info("Zazava sidecar mode enabled; starting without global gateway providers");
  }

  auto state = std::make_shared<GatewayAppState>();
  state->env = env;
  state->publish_config(std::make_shared<const config::GatewayConfig>(config));
  // The token is used as given: only a blank value counts as none.
  if (config::env_string(env, "ZAZAVA_ADMIN_TOKEN")) state->admin_token = env("ZAZAVA_ADMIN_TOKEN");

  const auto state_dir = config::env_string(env, "ZAZAVA_ZELM_STATE_DIR")
                             ? env("ZAZAVA_ZELM_STATE_DIR")
                             : std::nullopt;
  const auto data = local_data_folder(env);
  if (config::env_string(env, "ZAZAVA_REASONING_CACHE_PATH")) {
    state->reasoning_cache_path = *env("ZAZAVA_REASONING_CACHE_PATH");
  } else if (state_dir) {
    state->reasoning_cache_path =
        std::filesystem::path(*state_dir) / "deepseek-reasoning-cache.json";
  } else if (data) {
    state->reasoning_cache_path = *data / "zazava" / "zelm" / "deepseek-reasoning-cache.json";
  }
  if (state_dir) {
    state->request_log_path = std::filesystem::path(*state_dir) / "request-logs.json";
  } else if (data) {
    state->request_log_path = *data / "zazava" / "zelm" / "request-logs.json";
  }
  state->zazava = target_route::new_zazava_route_state(
      state->admin_token, state->reasoning_cache_path, state->request_log_path);
  return GatewayServer{config.server, std::move(state)};
}

}  // namespace zelm::server
