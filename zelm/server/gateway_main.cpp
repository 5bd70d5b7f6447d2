#include "zelm/server/gateway_main.h"

#include "zelm/server/routes/zazava/registry_services.h"
#include "zelm/server/routes/zazava/zazava_routes.h"

#include "common/log/log.h"
#include "zelm/config/config_loading.h"
#include "zelm/server/gateway_state.h"
#include "zelm/server/http_run.h"

#include <fmt/format.h>
#include <CLI/CLI.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <vector>

namespace zelm::server {

namespace {

boost::asio::awaitable<std::expected<void, GatewayError>> run_gateway() {
  const config::ValidationContext context;
  auto config = config::load_gateway_config(context);
  if (!config) co_return std::unexpected(config.error());
  auto server = build_gateway_server(*config, context.env);
  if (!server) co_return std::unexpected(server.error());
  const auto log = zazava::log::logger("varrow::server::builder");
  if (config::is_sidecar_mode(context.env)) {
    log->info("🌐 Zazava sidecar starting at: http://{}:{}", config->server.host,
              config->server.port);
  } else {
    log->info("🌐 Server starting at: http://{}:{}", config->server.host, config->server.port);
    log->info("📋 API Endpoints:");
    log->info("   GET  /health - Health check");
    log->info("   GET  /v1/models - Model list");
    log->info("   POST /v1/chat/completions - Chat completions");
    log->info("   POST /v1/embeddings - Text embeddings");
  }
  auto state = server->state;
  target_route::ZazavaRouteSettings settings;
  settings.stream_idle_timeout_secs = [state] {
    return state->config()->server.stream_idle_timeout;
  };
  settings.stop_handle = [weak = std::weak_ptr<GatewayAppState>(state)] {
    auto held = weak.lock();
    return held ? held->stop_handle() : std::nullopt;
  };
  if (auto hosts = config::env_string(state->env, target_route::kPrivateUpstreamHostsVariable)) {
    settings.private_upstream_hosts = target_route::parse_private_upstream_hosts(*hosts);
  }
  auto handlers = target_route::make_zazava_route_handlers(state->zazava, std::move(settings));
  co_return co_await run_http_server(std::move(*server), std::move(handlers));
}

}  // namespace

int gateway_main(int argc, char** argv) {
  CLI::App cli{
      "zelm: the LLM gateway sidecar. Settings come from the environment "
      "(VARROW_*, ZAZAVA_ADMIN_TOKEN) or config/gateway.yaml."};
  cli.allow_extras();  // the program takes no arguments; any given are ignored
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return cli.exit(error);
  }

  // One console logger for the process, INFO and above; NO_COLOR set to
  // anything but the empty text turns the colours off.
  const char* no_color = std::getenv("NO_COLOR");
  zazava::log::init_console_logging(no_color == nullptr || *no_color == '\0');

  unsigned threads = std::thread::hardware_concurrency();
  if (threads == 0) threads = 2;
  boost::asio::io_context io(static_cast<int>(threads));
  // The runtime: its threads wait for work until the gateway's task is given.
  auto idle = boost::asio::make_work_guard(io);
  std::vector<std::thread> workers;
  const auto stop_runtime = [&] {
    idle.reset();
    io.stop();
    for (auto& worker : workers)
      worker.join();
  };
  try {
    for (unsigned i = 0; i < threads; ++i)
      workers.emplace_back([&io] { io.run(); });
  } catch (const std::system_error& error) {
    stop_runtime();
    std::fprintf(stderr, "Failed building the Runtime: %s\n", error.what());
    return 1;
  }
  // The run ends when the gateway's task ends; then the workers are stopped.
  auto outcome = boost::asio::co_spawn(io, run_gateway(), boost::asio::use_future);
  std::expected<void, GatewayError> result;
  try {
    result = outcome.get();
  } catch (const std::exception& error) {
    result = std::unexpected(GatewayError(GatewayError::Internal{error.what()}));
  }
  stop_runtime();
  zazava::log::flush_logs();
  if (!result) {
    std::fprintf(stderr, "Error: %s\n", to_string(result.error()).c_str());
    return 1;
  }
  return 0;
}

}  // namespace zelm::server
