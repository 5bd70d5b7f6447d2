#include "zelm/server/http_run.h"

#include "common/log/log.h"
#include "common/net/http_server.h"
#include "zelm/config/environment.h"
#include "zelm/server/app.h"
#include "zelm/server/parent_watch.h"

#include <fmt/format.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <csignal>

namespace zelm::server {

namespace asio = boost::asio;
namespace net = zazava::net;

namespace {

std::string box_line(char32_t left, char32_t right) {
  std::string line;
  const auto put = [&line](char32_t c) {
    if (c == U'┌') line += "┌";
    if (c == U'┐') line += "┐";
    if (c == U'├') line += "├";
    if (c == U'┤') line += "┤";
    if (c == U'└') line += "└";
    if (c == U'┘') line += "┘";
  };
  put(left);
  for (int i = 0; i < 65; ++i)
    line += "─";
  put(right);
  return line;
}

// How long a stop waits for the requests in flight. Streamed answers are
// ended at once (with their failure event); what is left is a plain call
// waiting for its supplier, which gets a moment, not the minutes an agent's
// turn may last: the desktop waits for the sidecar to go.
constexpr std::chrono::seconds kShutdownGrace{3};

GatewayError internal(std::string message) {
  return GatewayError(GatewayError::Internal{std::move(message)});
}

}  // namespace

bool is_loopback_host(std::string_view host) {
  if (host == "localhost") return true;
  boost::system::error_code ec;
  const auto address = asio::ip::make_address(std::string(host), ec);
  return !ec && address.is_loopback();
}

std::string bind_error_message(const std::string& address, std::uint16_t port,
                               const std::string& error_text) {
  const auto contains = [&](std::string_view part) {
    return error_text.find(part) != std::string::npos;
  };
  if (contains("Address already in use") || contains("os error 48") || contains("os error 98")) {
    return fmt::format(
        "\n{}\n│  ❌ Error: Port {} is already in use\n{}\n│  Possible solutions:\n│\n│  1. Kill "
        "the "
        "existing process:\n│     lsof -ti:{} | xargs kill -9\n│\n│  2. Use a different port:\n│  "
        "   --port {} or PORT={}\n│\n│  3. Check what's using it:\n│     lsof -i:{}\n{}\n",
        box_line(U'┌', U'┐'), port, box_line(U'├', U'┤'), port, port + 1, port + 1, port,
        box_line(U'└', U'┘'));
  }
  if (contains("Permission denied") || contains("os error 13")) {
    return fmt::format(
        "\n{}\n│  ❌ Error: Permission denied for port {}\n{}\n│  Possible solutions:\n│\n│  1. Use "
        "a port >= 1024 (non-privileged):\n│     --port 8000 or PORT=8000\n│\n│  2. Run with "
        "elevated privileges (not recommended):\n│     sudo ./gateway\n{}\n",
        box_line(U'┌', U'┐'), port, box_line(U'├', U'┤'), box_line(U'└', U'┘'));
  }
  return fmt::format("Failed to bind to {}: {}", address, error_text);
}

asio::awaitable<std::expected<void, GatewayError>> run_http_server(
    GatewayServer server, HandlerTable handlers, std::function<void(std::uint16_t)> on_listening) {
  const auto log = zazava::log::logger("varrow::server::http");
  auto state = server.state;
  if (config::is_sidecar_mode(state->env) && !is_loopback_host(server.server.host)) {
    // The sidecar serves the desktop on this machine only.
    log->warn("Zazava sidecar mode binds the loopback address; configured host {} is not used",
              server.server.host);
    server.server.host = "127.0.0.1";
  }
  const std::string address = fmt::format("{}:{}", server.server.host, server.server.port);
  log->info("Starting HTTP server on {}", address);
  auto app = configure_app(state, handlers);
  if (!app) co_return std::unexpected(internal(app.error()));
  auto executor = co_await asio::this_coro::executor;

  net::ServerOptions options;
  options.shutdown_timeout = kShutdownGrace;
  net::HttpServer http(executor, *app, options);
  // Resolve the text into its addresses; keep every socket that binds.
  asio::ip::tcp::resolver resolver(executor);
  boost::system::error_code resolve_error;
  const auto endpoints = resolver.resolve(server.server.host, std::to_string(server.server.port),
                                          asio::ip::resolver_base::passive, resolve_error);
  std::string last_error = resolve_error ? resolve_error.message() : "Could not bind to address";
  bool bound = false;
  if (!resolve_error) {
    for (const auto& entry : endpoints) {
      auto listened = http.listen(entry.endpoint());
      if (listened) {
        bound = true;
      } else {
        last_error =
            fmt::format("{} (os error {})", listened.error().message(), listened.error().value());
      }
    }
  }
  if (!bound)
    co_return std::unexpected(
        internal(bind_error_message(address, server.server.port, last_error)));

  http.start();
  log->info("HTTP server listening on {}", address);
  if (on_listening) on_listening(http.local_endpoints().front().port());
  state->set_stop_handle(http.stop_handle());

  // The limiter's cleanup runs while the server does.
  const auto cleanup_timer = std::make_shared<asio::steady_timer>(executor);
  if (state->rate_limiter) {
    asio::co_spawn(executor, cleanup_rate_limit_entries(state->rate_limiter, cleanup_timer),
                   asio::detached);
  }

  // SIGINT and SIGTERM stop gracefully: open streams end with their failure
  // event and the requests in flight get the short grace time, so every
  // request's log entry is written.
  asio::signal_set signals(executor, SIGINT, SIGTERM);
  signals.async_wait([stop = http.stop_handle()](boost::system::error_code ec, int) {
    if (!ec) stop.request_stop(true);
  });

  if (config::is_sidecar_mode(state->env)) {
    if (auto parent = read_parent_pid(state->env)) {
      log->info("Zazava parent watchdog enabled parent_pid={} env={}", parent->second,
                parent->first);
      std::optional<std::string> expected;
      if (auto exe = config::env_string(state->env, "ZAZAVA_PARENT_EXE")) {
        expected = normalize_executable_path(*exe);
      }
      asio::co_spawn(executor, watch_parent(http.stop_handle(), parent->second, expected),
                     asio::detached);
    } else {
      log->warn(
          "Zazava sidecar mode is enabled but neither {} nor {} contains a valid parent PID; "
          "parent watchdog disabled",
          "ZAZAVA_ZELM_PARENT_PID", "ZAZAVA_PARENT_PID");
    }
  }

  co_await http.wait_stopped();
  signals.cancel();
  cleanup_timer->cancel();
  state->set_stop_handle(std::nullopt);
  // The log's writer coalesces completions and may hold the last ones for up
  // to a second: write the file once more here, with every entry of the stop.
  if (state->zazava) state->zazava->request_logs.persist();
  log->info("HTTP server stopped");
  co_return std::expected<void, GatewayError>{};
}

}  // namespace zelm::server
