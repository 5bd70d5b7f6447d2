#include "zelm/server/routes/health.h"

#include "common/log/log.h"
#include "common/util/utc_time.h"
#include "zelm/server/api_envelope.h"
#include "zelm/server/gateway_state.h"
#include "zelm/server/routes/system_sampler.h"

#include <fmt/format.h>
#include <boost/json/value.hpp>

#include <cstdlib>
#include <mutex>

#ifndef ZELM_BUILD_TIME
#define ZELM_BUILD_TIME "0000000000"
#endif
#ifndef ZELM_GIT_HASH
#define ZELM_GIT_HASH "00000000"
#endif

namespace zelm::server {

namespace net = zazava::net;
using boost::asio::awaitable;

std::string format_timestamp(std::chrono::system_clock::time_point time) {
  return zazava::format_rfc3339_utc(std::chrono::time_point_cast<std::chrono::nanoseconds>(time));
}

std::uint64_t gateway_uptime_seconds() {
  static const auto start = std::chrono::system_clock::now();  // set on first use, once
  const auto now = std::chrono::system_clock::now();
  if (now < start) return 0;
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(now - start).count());
}

namespace {

std::string environment_name(const GatewayAppState& state) {
  if (auto value = state.env("ENVIRONMENT")) return *value;
  return "development";
}

boost::json::object version_fields() {
  boost::json::object data;
  data["version"] = kServiceVersion;
  data["build_time"] = ZELM_BUILD_TIME;
  data["git_hash"] = ZELM_GIT_HASH;
  data["toolchain_version"] = "g++ " __VERSION__;
  return data;
}

std::string format_cpu(double value) {
  std::string text = fmt::format("{}", value);
  if (text.find_first_of("eE") != std::string::npos) text = fmt::format("{:f}", value);
  return text;
}

}  // namespace

void add_health_scope(net::Router& router, std::shared_ptr<GatewayAppState> state) {
  auto& scope = router.scope("/health");
  scope.route(net::http::verb::get, "", [](net::RequestContext&) -> awaitable<net::Outcome> {
    zazava::log::logger("varrow::server::routes::health")->debug("Health check requested");
    boost::json::object data;
    data["status"] = "healthy";
    data["timestamp"] = format_timestamp(std::chrono::system_clock::now());
    data["version"] = kServiceVersion;
    co_return api_success(std::move(data));
  });
  scope.route(
      net::http::verb::get, "/detailed", [state](net::RequestContext&) -> awaitable<net::Outcome> {
        zazava::log::logger("varrow::server::routes::health")
            ->debug("Detailed health check requested");
        const auto config = state->config();
        // The storage probes need the storage layer; until it is part of the
        // server every flag reads false and the status is "degraded".
        boost::json::object storage{{"database", false},
                                    {"redis", false},
                                    {"files", false},
                                    {"vector", false},
                                    {"overall", false}};
        boost::json::array details;
        for (const auto& provider : config->providers) {
          details.push_back(boost::json::object{
              {"name", provider.name},
              {"status", "unknown"},
              {"response_time_ms", nullptr},
              {"last_check", format_timestamp(std::chrono::system_clock::now())},
              {"error_message", "Provider health check not implemented"}});
        }
        boost::json::object data;
        data["status"] = "degraded";
        data["timestamp"] = format_timestamp(std::chrono::system_clock::now());
        data["version"] = kServiceVersion;
        data["uptime_seconds"] = gateway_uptime_seconds();
        data["storage"] = std::move(storage);
        data["providers"] = boost::json::object{{"healthy_providers", 0},
                                                {"total_providers", config->providers.size()},
                                                {"provider_details", std::move(details)}};
        const auto sample = sample_system();
        data["memory_usage"] = sample.memory_used_bytes;
        data["cpu_usage"] = sample.cpu_percent;
        co_return api_success(std::move(data));
      });
}

void add_root_status_routes(net::Router& router, std::shared_ptr<GatewayAppState> state) {
  router.route(
      net::http::verb::get, "/status", [state](net::RequestContext&) -> awaitable<net::Outcome> {
        zazava::log::logger("varrow::server::routes::health")->debug("System status requested");
        const auto config = state->config();
        boost::json::object data;
        data["service_name"] = kServiceName;
        const auto version = version_fields();
        for (const auto& [key, value] : version)
          data[key] = value;
        data["uptime_seconds"] = gateway_uptime_seconds();
        data["timestamp"] = format_timestamp(std::chrono::system_clock::now());
        data["environment"] = environment_name(*state);
        data["config"] = boost::json::object{
            {"server_host", config->server.host},
            {"server_port", config->server.port},
            {"auth_enabled", config->auth.enable_jwt || config->auth.enable_api_key},
            {"rate_limiting_enabled", config->rate_limit.enabled},
            {"caching_enabled", config->cache.enabled},
            {"providers_count", config->providers.size()}};
        co_return api_success(std::move(data));
      });
  router.route(
      net::http::verb::get, "/version", [](net::RequestContext&) -> awaitable<net::Outcome> {
        zazava::log::logger("varrow::server::routes::health")->debug("Version info requested");
        auto data = version_fields();
        data["features"] = boost::json::array{"standard"};
        co_return api_success(std::move(data));
      });
  router.route(
      net::http::verb::get, "/metrics", [state](net::RequestContext&) -> awaitable<net::Outcome> {
        zazava::log::logger("varrow::server::routes::health")->debug("Metrics requested");
        const auto uptime = gateway_uptime_seconds();
        const auto sample = sample_system();
        const auto providers = state->config()->providers.size();
        const auto metric = [](std::string_view name, std::string_view help, std::string_view type,
                               std::string_view value) {
          return fmt::format("# HELP {0} {1}\n# TYPE {0} {2}\n{0} {3}\n", name, help, type, value);
        };
        std::string body =
            metric("gateway_uptime_seconds", "Total uptime of the gateway in seconds", "counter",
                   std::to_string(uptime)) +
            "\n" +
            metric("gateway_memory_usage_bytes", "Current memory usage in bytes", "gauge",
                   std::to_string(sample.memory_used_bytes)) +
            "\n" +
            metric("gateway_cpu_usage_percent", "Current CPU usage percentage", "gauge",
                   format_cpu(sample.cpu_percent)) +
            "\n" +
            metric("gateway_providers_total", "Total number of configured providers", "gauge",
                   std::to_string(providers));
        co_return net::make_response(net::http::status::ok, std::move(body),
                                     "text/plain; version=0.0.4; charset=utf-8");
      });
}

}  // namespace zelm::server
