#pragma once

#include "common/net/http_server.h"
#include "zelm/config/environment.h"
#include "zelm/config/gateway_config.h"
#include "zelm/core/errors/gateway_error.h"
#include "zelm/core/rate_limiter/rate_limiter.h"
#include "zelm/server/routes/zazava/route_state.h"

#include <atomic>
#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace zelm::server {

// What every handler and layer of the server shares. Members guard
// themselves; the configuration is an immutable snapshot that can be
// replaced as a whole and is read without locking.
struct GatewayAppState {
  std::shared_ptr<const config::GatewayConfig> config() const { return config_.load(); }
  void publish_config(std::shared_ptr<const config::GatewayConfig> config) {
    config_.store(std::move(config));
  }

  // The sidecar's administrative token (ZAZAVA_ADMIN_TOKEN, untrimmed), if any.
  std::optional<std::string> admin_token;
  // Files of the administrative state (the target registry reads them).
  std::optional<std::filesystem::path> reasoning_cache_path;
  std::optional<std::filesystem::path> request_log_path;
  // The shared state of the Zazava scopes, built from the three values above.
  std::shared_ptr<target_route::ZazavaRouteState> zazava;

  // The environment the server was built from (sidecar mode, parent pid).
  config::EnvLookup env = config::process_environment();

  // The running server's stop handle: empty until the server has started,
  // emptied when it has stopped.
  std::optional<zazava::net::StopHandle> stop_handle() const {
    std::lock_guard lock(server_handle_mutex_);
    return server_handle_;
  }
  void set_stop_handle(std::optional<zazava::net::StopHandle> handle) {
    std::lock_guard lock(server_handle_mutex_);
    server_handle_ = std::move(handle);
  }

  // The process-wide rate limiter, made on the first application built with
  // rate limiting on.
  std::shared_ptr<core::RateLimiter> rate_limiter;
  std::once_flag rate_limiter_once;

 private:
  std::atomic<std::shared_ptr<const config::GatewayConfig>> config_;
  mutable std::mutex server_handle_mutex_;
  std::optional<zazava::net::StopHandle> server_handle_;
};

struct GatewayServer {
  config::ServerConfig server;
  std::shared_ptr<GatewayAppState> state;
};

// Builds the shared state from a validated configuration: the configuration
// snapshot, the administrative token and the state-file paths.
std::expected<GatewayServer, GatewayError> build_gateway_server(
    const config::GatewayConfig& config,
    const config::EnvLookup& env = config::process_environment());

// The local application-data folder ($XDG_DATA_HOME, else ~/.local/share).
std::optional<std::filesystem::path> local_data_folder(const config::EnvLookup& env);

}  // namespace zelm::server
