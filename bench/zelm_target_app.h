#pragma once

// zelm's per-target Responses route alone on an application, with one
// target "t1" (token kBenchTargetToken) whose chat-completions supplier
// listens on 127.0.0.1:supplier_port: the route the sidecar serves to the
// agent, for benchmarks.

#include "common/log/log.h"
#include "common/net/application.h"
#include "zelm/server/routes/zazava/target_responses.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <boost/asio/any_io_executor.hpp>

#include <memory>
#include <string>
#include <string_view>

inline constexpr std::string_view kBenchTargetToken = "bench-token";

// `blocking` runs the request log's file writes.
inline std::shared_ptr<zazava::net::Application> make_zelm_target_app(
    unsigned short supplier_port, boost::asio::any_io_executor blocking) {
  using namespace zelm::target_route;
  // The route notes every request at info level; only warnings count here.
  for (const auto* logger :
       {"varrow::server::routes::zazava", "varrow::server::routes::zazava::adapter"})
    zazava::log::logger(logger)->set_level(spdlog::level::warn);
  auto state = new_zazava_route_state(std::nullopt, std::nullopt, std::nullopt);
  ZazavaTarget target;
  target.target_id = "t1";
  target.bearer_token = std::string(kBenchTargetToken);
  target.provider_type = "bench";
  target.base_url = fmt::format("http://127.0.0.1:{}/v1", supplier_port);
  target.requires_dadeze_auth = false;
  state->targets.insert_or_assign("t1", target);
  TargetRouteServices services;
  services.state = state;
  services.client = std::make_shared<zazava::net::PooledHttpClient>(upstream_client_options());
  services.blocking = std::move(blocking);
  services.stream_idle_timeout_secs = [] { return std::uint64_t{300}; };
  auto app = std::make_shared<zazava::net::Application>();
  app->router()
      .scope("/zazava")
      .scope("/{target_id}/v1")
      .route(zazava::net::http::verb::post, "/responses",
             make_target_responses_handler(std::move(services)));
  return app;
}
