#pragma once

// In-process calls of the target registry's handlers: a router with the two
// Zazava scopes, a route state over files in a fresh folder, a name
// resolver that knows a public and a private host, and the fake supplier.

#include "common/net/request_context.h"
#include "common/net/router.h"
#include "tests/fakes/codex_fixture.h"
#include "zelm/server/routes/zazava/target_registry_handlers.h"

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zelm::target_route::testing {

namespace net = ::zazava::net;
using net::http::verb;

inline constexpr std::string_view kAdminToken = "admin-token-7f3a";
inline const std::pair<std::string, std::string> kAdmin{"Authorization", "Bearer admin-token-7f3a"};

struct Answer {
  unsigned status = 0;
  std::string body;
  std::string content_type;

  boost::json::value json() const { return boost::json::parse(body); }
  std::string error_message() const {
    return std::string(json().at("error").at("message").as_string());
  }
  std::string error_code() const { return std::string(json().at("error").at("code").as_string()); }
};

// Resolves "api.supplier.example" to a public address and
// "intranet.example" to a private one; nothing else.
inline config::HostResolver fake_resolver() {
  return [](const std::string& host,
            std::uint16_t) -> std::expected<std::vector<boost::asio::ip::address>, std::string> {
    if (host == "api.supplier.example") return {{boost::asio::ip::make_address("93.184.216.34")}};
    if (host == "intranet.example") return {{boost::asio::ip::make_address("10.1.2.3")}};
    return std::unexpected("Host not found");
  };
}

class RegistryFixture : public ::testing::Test {
 protected:
  void SetUp() override { build(std::string(kAdminToken)); }

  void build(std::optional<std::string> admin_token, std::size_t max_targets = 1024,
             std::vector<std::string> private_hosts = {}) {
    state_ = new_zazava_route_state(std::move(admin_token), cache_path(), log_path());
    TargetRegistryServices services;
    services.state = state_;
    services.client = client_;
    services.blocking = pool_.get_executor();
    services.stop_handle = [this] { return stop_handle_; };
    services.resolver = fake_resolver();
    services.private_upstream_hosts = std::move(private_hosts);
    services.max_targets = max_targets;
    router_ = std::make_unique<net::Router>();
    auto& zazava = router_->scope("/zazava");
    auto& admin = zazava.scope("/admin");
    auto& target = zazava.scope("/{target_id}/v1");
    for (auto& [name, handler] : make_target_registry_handlers(std::move(services))) {
      if (name == "admin_health_handler") admin.route(verb::get, "/health", handler);
      if (name == "request_logs_handler") admin.route(verb::get, "/request-logs", handler);
      if (name == "admin_shutdown_handler") admin.route(verb::post, "/shutdown", handler);
      if (name == "register_targets_handler") admin.route(verb::post, "/targets", handler);
      if (name == "validate_target_handler") admin.route(verb::post, "/targets/validate", handler);
      if (name == "delete_target_handler") {
        admin.route(verb::delete_, "/targets/{target_id}", handler);
      }
      if (name == "target_models_handler") target.route(verb::get, "/models", handler);
    }
  }

  // One request; `json_body` sets a JSON content type.
  Answer call(verb method, std::string target,
              std::vector<std::pair<std::string, std::string>> headers = {kAdmin},
              std::optional<std::string> json_body = std::nullopt) {
    boost::asio::io_context io;
    net::http::request_header<> head;
    head.method(method);
    head.target(target);
    for (const auto& [name, value] : headers)
      head.insert(name, value);
    if (json_body) head.set(net::http::field::content_type, "application/json");
    net::FixedBody body(json_body.value_or(""));
    net::RequestContext ctx(head, boost::asio::ip::make_address("127.0.0.1"), &body);
    auto future = boost::asio::co_spawn(io, router_->dispatch(ctx), boost::asio::use_future);
    io.run();
    auto outcome = future.get();
    const auto& message = outcome ? outcome->message : outcome.error().response.message;
    return Answer{message.result_int(), message.body(),
                  std::string(message[net::http::field::content_type])};
  }

  Answer register_target(const std::string& body) {
    return call(verb::post, "/zazava/admin/targets", {kAdmin}, body);
  }

  std::filesystem::path cache_path() const { return dir_.path() / "deepseek-reasoning-cache.json"; }
  std::filesystem::path log_path() const { return dir_.path() / "request-logs.json"; }

  ::zazava::testing::TempDir dir_{"zelm-registry"};
  boost::asio::thread_pool pool_{1};
  std::shared_ptr<net::PooledHttpClient> client_ = std::make_shared<net::PooledHttpClient>();
  std::shared_ptr<ZazavaRouteState> state_;
  std::unique_ptr<net::Router> router_;
  std::optional<net::StopHandle> stop_handle_;
};

// A target that passes every check, in JSON, with members to override.
inline std::string target_json(const boost::json::object& overrides = {}) {
  boost::json::object target{
      {"targetId", "t1"},           {"bearerToken", "target-token"},
      {"providerType", "deepseek"}, {"baseUrl", "https://api.supplier.example/v1"},
      {"apiKey", "sk-upstream"},    {"models", boost::json::array{"m1"}}};
  for (const auto& [key, value] : overrides) {
    if (value.is_null() && key.starts_with("-")) {
      target.erase(key.substr(1));
    } else {
      target[key] = value;
    }
  }
  return boost::json::serialize(target);
}

}  // namespace zelm::target_route::testing
