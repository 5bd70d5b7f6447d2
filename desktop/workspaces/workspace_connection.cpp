// Connecting, reconnecting and disconnecting a workspace's agent sessions.

#include <fmt/format.h>

#include "common/log/log.h"
#include "common/text/unicode_text.h"
#include "common/util/clock.h"
#include "desktop/agent/runtime/session_profile_rules.h"
#include "desktop/agent/runtime/thread_route_rules.h"
#include "desktop/workspaces/workspaces.h"

namespace zazava::workspaces {
namespace {

constexpr std::string_view kCancelFailed =
    "thread runtime was reconnected, but the active upstream request could not be cancelled: ";
constexpr std::string_view kApiKeyMissing = "codex_account_gateway_api_key_missing";

agent::RouteRequest route_request(const RouteSelection& route) {
  return {route.profile_id, route.supplier_id, route.real_provider_override,
          route.session_profile_id};
}

std::optional<std::string_view> view(const std::optional<std::string>& text) {
  return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

std::string no_sessions() {
  return "agent sessions are not available";
}

}  // namespace

Task<> Workspaces::connect_workspace(std::string workspace_id, RouteSelection route) {
  if (!sessions()) co_return std::unexpected(no_sessions());
  co_return co_await sessions()->connect_workspace_inner(std::move(workspace_id),
                                                         route_request(route), false);
}

Task<> Workspaces::reconnect_workspace(std::string workspace_id, RouteSelection route,
                                       std::optional<std::string> cancel_thread_id) {
  if (!sessions()) co_return std::unexpected(no_sessions());
  const auto cancel_thread =
      cancel_thread_id ? text::trim_to_optional(std::string_view(*cancel_thread_id)) : std::nullopt;
  auto reconnected =
      co_await sessions()->connect_workspace_inner(workspace_id, route_request(route), true);
  if (!reconnected || !cancel_thread) co_return reconnected;
  auto cancelled = co_await cancel_upstream_thread_requests(std::move(workspace_id), *cancel_thread,
                                                            route, "thread_reload", now_ms());
  if (!cancelled) co_return std::unexpected(std::string(kCancelFailed) + cancelled.error());
  co_return Outcome{};
}

Task<> Workspaces::cancel_upstream_thread_requests(std::string workspace_id, std::string thread_id,
                                                   RouteSelection route, std::string source,
                                                   std::uint64_t started_before_ms) {
  const auto entry =
      agent::find_thread_route_entry(stores_.thread_routes.copy().routes, workspace_id, thread_id);
  bool managed = false;
  if (entry && agent::thread_route_matches_request(route.profile_id, route.supplier_id,
                                                   route.real_provider_override, entry)) {
    managed = agent::is_managed_gateway_route(entry->provider_id, entry->supplier_id);
  } else {
    managed = agent::is_managed_gateway_route(view(route.profile_id), view(route.supplier_id));
  }
  if (!managed) co_return Outcome{};

  const auto api_key_id = stores_.account_gateway.copy().api_key_id;
  if (!api_key_id || text::trim_white_space(*api_key_id).empty()) {
    co_return std::unexpected(std::string(kApiKeyMissing));
  }
  boost::json::object params;
  params["apiKeyId"] = *api_key_id;
  params["conversationId"] = thread_id;
  params["startedBeforeMs"] = started_before_ms;
  auto result =
      co_await services_.account_gateway_rpc("gateway/activeRequest/cancel", std::move(params));
  if (!result) co_return std::unexpected(result.error());
  bool cancelled = false;
  std::uint64_t scopes = 0;
  if (const auto* object = result->if_object()) {
    if (const auto* value = object->if_contains("cancelled"); value && value->is_bool()) {
      cancelled = value->get_bool();
    }
    if (const auto* value = object->if_contains("cancelledScopes")) {
      if (value->is_uint64()) scopes = value->get_uint64();
      if (value->is_int64() && value->get_int64() >= 0) scopes = value->get_int64();
    }
  }
  log::logger("zazava_lib::account_gateway")
      ->info("[zazava upstream-cancel] source={} thread_id={} cancelled={} cancelled_scopes={}",
             source, thread_id, cancelled, scopes);
  co_return Outcome{};
}

Task<> Workspaces::disconnect_workspace(std::string workspace_id, RouteSelection route) {
  if (!sessions()) co_return std::unexpected(no_sessions());
  // session_key_for takes the managed route's key as a fixed text and
  // resolves any other route, as connecting would.
  auto key = co_await sessions()->session_key_for(workspace_id, route_request(route));
  if (!key) co_return std::unexpected(std::move(key.error()));
  agent::SessionPtr session = sessions()->registry().find(*key);
  if (!session) co_return Outcome{};
  co_return co_await sessions()->end_session(*key, std::move(session));
}

}  // namespace zazava::workspaces
