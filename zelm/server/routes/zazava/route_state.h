#pragma once

// The shared state of the Zazava scopes (/zazava/admin and
// /zazava/{target_id}/v1): the administrative token, the registered targets
// (memory only), the reasoning replay cache and the request log with their
// files. Built once before the server starts; members guard themselves.

#include "zelm/server/routes/zazava/reasoning_cache.h"
#include "zelm/server/routes/zazava/request_log.h"
#include "zelm/server/routes/zazava/sharded_map.h"
#include "zelm/server/routes/zazava/target.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace zelm::target_route {

struct ZazavaRouteState {
  ZazavaRouteState(std::optional<std::string> admin_token,
                   std::optional<std::filesystem::path> reasoning_cache_path,
                   std::optional<std::filesystem::path> request_logs_path)
      : admin_token(std::move(admin_token)),
        reasoning_cache(std::move(reasoning_cache_path)),
        request_logs(std::move(request_logs_path)) {}
  ZazavaRouteState(const ZazavaRouteState&) = delete;
  ZazavaRouteState& operator=(const ZazavaRouteState&) = delete;

  const std::optional<std::string> admin_token;
  ShardedMap<std::string, ZazavaTarget> targets;
  ReasoningCache reasoning_cache;
  RequestLogStore request_logs;
};

// Builds the state and loads both files (problems are logged and leave that
// part empty).
std::shared_ptr<ZazavaRouteState> new_zazava_route_state(
    std::optional<std::string> admin_token,
    std::optional<std::filesystem::path> reasoning_cache_path,
    std::optional<std::filesystem::path> request_logs_path);

}  // namespace zelm::target_route
