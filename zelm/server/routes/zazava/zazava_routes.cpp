#include "zelm/server/routes/zazava/zazava_routes.h"

#include "zelm/server/routes/zazava/target_responses.h"

#include <boost/asio/thread_pool.hpp>

namespace zelm::target_route {

namespace {
// Request-log and cache files are small; two writers keep up with any load.
constexpr std::size_t kFileWriterThreads = 2;
}  // namespace

std::vector<std::pair<std::string, ::zazava::net::Handler>> make_zazava_route_handlers(
    std::shared_ptr<ZazavaRouteState> state,
    std::function<std::uint64_t()> stream_idle_timeout_secs) {
  auto writers = std::make_shared<boost::asio::thread_pool>(kFileWriterThreads);
  TargetRouteServices services;
  services.state = std::move(state);
  services.client = std::make_shared<::zazava::net::PooledHttpClient>();
  services.blocking = writers->get_executor();
  services.stream_idle_timeout_secs = std::move(stream_idle_timeout_secs);
  services.owner = writers;
  return {{"target_responses_handler", make_target_responses_handler(std::move(services))}};
}

}  // namespace zelm::target_route
