#include "zelm/server/routes/zazava/zazava_routes.h"

#include "zelm/server/routes/zazava/target_registry_handlers.h"
#include "zelm/server/routes/zazava/target_responses.h"

#include <boost/asio/thread_pool.hpp>

namespace zelm::target_route {

namespace {
// Request-log and cache files are small, name lookups of base URLs rare;
// two threads keep up with any load.
constexpr std::size_t kBlockingThreads = 2;

}  // namespace

std::vector<std::pair<std::string, ::zazava::net::Handler>> make_zazava_route_handlers(
    std::shared_ptr<ZazavaRouteState> state, ZazavaRouteSettings settings) {
  auto pool = std::make_shared<boost::asio::thread_pool>(kBlockingThreads);
  auto client = std::make_shared<::zazava::net::PooledHttpClient>(upstream_client_options());

  TargetRegistryServices registry;
  registry.state = state;
  registry.client = client;
  registry.blocking = pool->get_executor();
  registry.stop_handle = std::move(settings.stop_handle);
  registry.private_upstream_hosts = std::move(settings.private_upstream_hosts);
  registry.owner = pool;
  auto handlers = make_target_registry_handlers(std::move(registry));

  TargetRouteServices responses;
  responses.state = std::move(state);
  responses.client = std::move(client);
  responses.blocking = pool->get_executor();
  responses.stream_idle_timeout_secs = std::move(settings.stream_idle_timeout_secs);
  responses.owner = pool;
  handlers.emplace_back("target_responses_handler",
                        make_target_responses_handler(std::move(responses)));
  return handlers;
}

}  // namespace zelm::target_route
