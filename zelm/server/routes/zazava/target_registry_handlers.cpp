#include "zelm/server/routes/zazava/target_registry_handlers.h"

#include "common/log/log.h"
#include "common/net/blocking_work.h"
#include "common/net/extractors.h"
#include "common/text/unicode_text.h"
#include "zelm/server/routes/zazava/access_checks.h"
#include "zelm/server/routes/zazava/adapter/json_util.h"
#include "zelm/server/routes/zazava/adapter/request_conversion.h"
#include "zelm/server/routes/zazava/adapter/responses_request.h"
#include "zelm/server/routes/zazava/model_listing.h"
#include "zelm/server/routes/zazava/target_checks.h"
#include "zelm/server/routes/zazava/target_json.h"

#include <fmt/format.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/this_coro.hpp>

#include <algorithm>
#include <charconv>
#include <mutex>

namespace zelm::target_route {

namespace asio = boost::asio;
namespace json = boost::json;
namespace net = ::zazava::net;
namespace http = boost::beast::http;

namespace {

constexpr std::size_t kDefaultRequestLogLimit = 100;

auto route_log() {
  return ::zazava::log::logger("varrow::server::routes::zazava");
}

struct DeletionAnswer {
  std::string target_id;
  bool deleted = false;
};

struct AdminHealthAnswer {
  std::string status = "ok";
  std::uint64_t targets = 0;
  bool admin_token_configured = false;
};

struct RequestLogsAnswer {
  std::vector<ZazavaRequestLog> items;
  std::uint64_t total = 0;
};

struct StoppingAnswer {
  std::string status = "stopping";
};

net::Outcome json_answer(http::status status, std::string text) {
  return net::make_json_response(status, std::move(text));
}

template <class Record>
net::Outcome record_answer(const Record& record) {
  return json_answer(http::status::ok, zazava::json::to_json(record));
}

std::string target_id_of(const net::RequestContext& ctx) {
  return std::string(ctx.path_param("target_id").value_or(""));
}

// "a+b%21" as a form decoder reads it: "a b!".
std::string form_decode(std::string_view text) {
  std::string plus_as_space(text);
  std::ranges::replace(plus_as_space, '+', ' ');
  return net::percent_decode(plus_as_space);
}

asio::awaitable<void> request_sidecar_shutdown(net::StopHandle handle) {
  route_log()->info("Zazava admin shutdown requested; stopping Zelm sidecar");
  co_await handle.stop(true);
}

}  // namespace

}  // namespace zelm::target_route

template <>
struct zazava::json::RecordTraits<zelm::target_route::DeletionAnswer> {
  using A = zelm::target_route::DeletionAnswer;
  static constexpr std::string_view name = "DeletionAnswer";
  static constexpr auto fields =
      std::tuple{field("targetId", &A::target_id), field("deleted", &A::deleted)};
};

template <>
struct zazava::json::RecordTraits<zelm::target_route::AdminHealthAnswer> {
  using A = zelm::target_route::AdminHealthAnswer;
  static constexpr std::string_view name = "AdminHealthAnswer";
  static constexpr auto fields =
      std::tuple{field("status", &A::status), field("targets", &A::targets),
                 field("admin_token_configured", &A::admin_token_configured)};
};

template <>
struct zazava::json::RecordTraits<zelm::target_route::RequestLogsAnswer> {
  using A = zelm::target_route::RequestLogsAnswer;
  static constexpr std::string_view name = "RequestLogsAnswer";
  static constexpr auto fields = std::tuple{field("items", &A::items), field("total", &A::total)};
};

template <>
struct zazava::json::RecordTraits<zelm::target_route::StoppingAnswer> {
  static constexpr std::string_view name = "StoppingAnswer";
  static constexpr auto fields =
      std::tuple{field("status", &zelm::target_route::StoppingAnswer::status)};
};

namespace zelm::target_route {

std::vector<std::string> parse_private_upstream_hosts(std::string_view value) {
  std::vector<std::string> hosts;
  std::size_t start = 0;
  while (start <= value.size()) {
    const auto comma = std::min(value.find(',', start), value.size());
    const auto host = trim(value.substr(start, comma - start));
    if (!host.empty()) hosts.push_back(zazava::text::to_ascii_lower(host));
    start = comma + 1;
  }
  return hosts;
}

net::Handler make_register_targets_handler(SharedRegistryServices services) {
  // Registrations are rare; one at a time keeps the count bound exact.
  auto registering = std::make_shared<std::mutex>();
  return [services, registering](net::RequestContext& ctx) -> asio::awaitable<net::Outcome> {
    auto& state = *services->state;
    if (auto pass = check_admin_token(state, ctx); !pass) co_return std::move(pass.error());
    auto target = co_await net::json_body<ZazavaTarget>(
        ctx, [](std::string_view text) { return read_target(text); });
    if (!target) co_return std::unexpected(std::move(target.error()));
    if (auto valid = validate_target(*target); !valid) co_return answer(std::move(valid.error()));
    const auto check_address = [&] {
      return check_target_base_url(*target, services->resolver, services->private_upstream_hosts);
    };
    auto safe = co_await net::run_blocking(services->blocking, check_address);
    if (!safe) co_return answer(std::move(safe.error()));

    const auto answer_text = zazava::json::to_json(registration_answer(*target));
    {
      std::lock_guard lock(*registering);
      if (!state.targets.contains(target->target_id) &&
          state.targets.size() >= services->max_targets) {
        co_return answer(target_validation_error_response(
            fmt::format("at most {} Zazava targets can be registered", services->max_targets), 400,
            "invalid_request_error", "too_many_targets"));
      }
      auto key = target->target_id;
      state.targets.insert_or_assign(std::move(key), std::move(*target));
    }
    co_return json_answer(http::status::ok, answer_text);
  };
}

net::Handler make_delete_target_handler(SharedRegistryServices services) {
  return [services](net::RequestContext& ctx) -> asio::awaitable<net::Outcome> {
    auto& state = *services->state;
    const auto target_id = target_id_of(ctx);
    if (auto pass = check_admin_token(state, ctx); !pass) co_return std::move(pass.error());
    const bool deleted = state.targets.erase(target_id);
    if (deleted) {
      const auto purge = [&] { state.reasoning_cache.purge_target(target_id); };
      co_await net::run_blocking(services->blocking, purge);
    }
    co_return record_answer(DeletionAnswer{target_id, deleted});
  };
}

json::object validation_summary(const std::string& target_id, const std::string& model,
                                const json::object& chat_body) {
  const auto count = [&](std::string_view key) -> std::uint64_t {
    const auto* list = array_member(chat_body, key);
    return list ? list->size() : 0;
  };
  const auto* stream = chat_body.if_contains("stream");
  json::object summary;
  summary["messages"] = count("messages");
  summary["model"] = model;
  summary["status"] = "ok";
  summary["stream"] = stream && stream->is_bool() && stream->get_bool();
  summary["targetId"] = target_id;
  summary["tools"] = count("tools");
  return summary;
}

net::Handler make_validate_target_handler(SharedRegistryServices services) {
  return [services](net::RequestContext& ctx) -> asio::awaitable<net::Outcome> {
    auto& state = *services->state;
    if (auto pass = check_admin_token(state, ctx); !pass) co_return std::move(pass.error());
    auto body = co_await net::json_value_body(ctx);
    if (!body) co_return std::unexpected(std::move(body.error()));
    const json::object* members = body->if_object();
    const json::value* target_value = members ? members->if_contains("target") : nullptr;
    if (!target_value) co_return answer(invalid_request_response("target must be provided"));
    auto target = read_target(*target_value);
    if (!target) {
      co_return answer(target_validation_error_response(
          fmt::format("invalid Zazava target JSON: {}", target.error()), 400,
          "invalid_request_error", "invalid_target_json"));
    }
    if (auto valid = validate_target(*target); !valid) co_return answer(std::move(valid.error()));
    const auto check_address = [&] {
      return check_target_base_url(*target, services->resolver, services->private_upstream_hosts);
    };
    auto safe = co_await net::run_blocking(services->blocking, check_address);
    if (!safe) co_return answer(std::move(safe.error()));
    const json::value* request_value = members->if_contains("request");
    if (!request_value) co_return answer(invalid_request_response("request must be provided"));
    auto request = parse_target_responses_request(*request_value);
    if (!request) co_return answer(adapter_error_response(request.error()));
    const auto replay =
        state.reasoning_cache.lookup(target->target_id, collect_replay_call_ids(*request));
    auto converted = responses_request_to_chat_request(*request, *target, replay);
    if (!converted) co_return answer(adapter_error_response(converted.error()));
    co_return json_answer(
        http::status::ok,
        sorted_json(validation_summary(target->target_id, converted->model, converted->body)));
  };
}

net::Handler make_admin_health_handler(SharedRegistryServices services) {
  return [services](net::RequestContext& ctx) -> asio::awaitable<net::Outcome> {
    auto& state = *services->state;
    if (auto pass = check_admin_token(state, ctx); !pass) co_return std::move(pass.error());
    co_return record_answer(
        AdminHealthAnswer{"ok", state.targets.size(), state.admin_token.has_value()});
  };
}

std::expected<std::size_t, std::string> request_log_limit(std::string_view query) {
  std::optional<std::string> given;
  std::size_t start = 0;
  while (start < query.size()) {
    const auto end = std::min(query.find('&', start), query.size());
    const auto pair = query.substr(start, end - start);
    start = end + 1;
    if (pair.empty()) continue;
    const auto equals = pair.find('=');
    if (form_decode(pair.substr(0, equals)) != "limit") continue;
    if (given) return std::unexpected("Query deserialize error: duplicate field `limit`");
    given = equals == std::string_view::npos ? std::string() : form_decode(pair.substr(equals + 1));
  }
  if (!given) return kDefaultRequestLogLimit;
  // An unsigned decimal number as the standard parser reads it: one
  // optional "+", then digits only.
  std::string_view digits = *given;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  std::uint64_t limit = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), limit);
  if (digits.empty() || digits.front() == '+' || digits.front() == '-' || error != std::errc() ||
      end != digits.data() + digits.size()) {
    return std::unexpected(error == std::errc::result_out_of_range
                               ? "Query deserialize error: number too large to fit in target type"
                               : "Query deserialize error: invalid digit found in string");
  }
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(limit, 1, kRequestLogLimit));
}

net::Handler make_request_logs_handler(SharedRegistryServices services) {
  return [services](net::RequestContext& ctx) -> asio::awaitable<net::Outcome> {
    auto& state = *services->state;
    // The query is read before the guard, as the framework reads it.
    const auto limit = request_log_limit(ctx.query());
    if (!limit) {
      co_return std::unexpected(
          net::reject(net::make_text_response(http::status::bad_request, limit.error())));
    }
    if (auto pass = check_admin_token(state, ctx); !pass) co_return std::move(pass.error());
    RequestLogsAnswer logs;
    logs.items = state.request_logs.entries(*limit);
    logs.total = state.request_logs.size();
    co_return record_answer(logs);
  };
}

net::Handler make_admin_shutdown_handler(SharedRegistryServices services) {
  return [services](net::RequestContext& ctx) -> asio::awaitable<net::Outcome> {
    auto& state = *services->state;
    if (auto pass = check_admin_token(state, ctx); !pass) co_return std::move(pass.error());
    auto handle = services->stop_handle ? services->stop_handle() : std::nullopt;
    if (!handle || !*handle) {
      co_return answer(
          target_validation_error_response("Zazava sidecar server handle is not available", 503,
                                           "server_error", "sidecar_shutdown_unavailable"));
    }
    // The stop runs as its own task: this handler's answer is one of the
    // requests the graceful stop waits for.
    const auto executor = co_await asio::this_coro::executor;
    asio::co_spawn(executor, request_sidecar_shutdown(*handle), asio::detached);
    co_return json_answer(http::status::accepted, zazava::json::to_json(StoppingAnswer{}));
  };
}

net::Handler make_target_models_handler(SharedRegistryServices services) {
  return [services](net::RequestContext& ctx) -> asio::awaitable<net::Outcome> {
    const auto target_id = target_id_of(ctx);
    auto target = check_target_token(*services->state, ctx, target_id);
    if (!target) co_return std::move(target.error());
    auto discovered = co_await discover_target_models(*services->client, *target);
    std::vector<ModelEntry> entries;
    if (discovered) {
      entries = std::move(*discovered);
    } else {
      route_log()->warn(
          "Zazava target model discovery failed; falling back to registered models "
          "target_id={} provider_type={} error={}",
          target->target_id, target->provider_type, to_string(discovered.error()));
      entries = registered_model_entries(*target, static_cast<std::uint64_t>(unix_seconds_now()));
    }
    attach_model_capabilities(*target, entries);
    HttpResponse response;
    response.result(http::status::ok);
    co_return answer(write_model_list_response(std::move(response), "list", std::move(entries)));
  };
}

std::vector<std::pair<std::string, net::Handler>> make_target_registry_handlers(
    TargetRegistryServices services) {
  auto shared = std::make_shared<const TargetRegistryServices>(std::move(services));
  return {{"register_targets_handler", make_register_targets_handler(shared)},
          {"delete_target_handler", make_delete_target_handler(shared)},
          {"validate_target_handler", make_validate_target_handler(shared)},
          {"admin_health_handler", make_admin_health_handler(shared)},
          {"request_logs_handler", make_request_logs_handler(shared)},
          {"admin_shutdown_handler", make_admin_shutdown_handler(shared)},
          {"target_models_handler", make_target_models_handler(shared)}};
}

}  // namespace zelm::target_route
