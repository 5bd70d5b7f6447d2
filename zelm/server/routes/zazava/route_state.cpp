#include "zelm/server/routes/zazava/route_state.h"

namespace zelm::target_route {

std::shared_ptr<ZazavaRouteState> new_zazava_route_state(
    std::optional<std::string> admin_token,
    std::optional<std::filesystem::path> reasoning_cache_path,
    std::optional<std::filesystem::path> request_logs_path) {
  auto state = std::make_shared<ZazavaRouteState>(
      std::move(admin_token), std::move(reasoning_cache_path), std::move(request_logs_path));
  state->reasoning_cache.load();
  state->request_logs.load();
  return state;
}

}  // namespace zelm::target_route
