// The choice of the session that serves a thread.

#include <fmt/format.h>

#include "common/log/log.h"
#include "common/text/unicode_text.h"
#include "desktop/agent/runtime/session_profile_rules.h"
#include "desktop/agent/session/agent_sessions.h"

namespace zazava::agent {

std::optional<std::string> AgentSessions::resolve_tab_session_key(
    std::string_view workspace_id, std::string_view thread_id,
    const std::optional<std::string>& explicit_key) const {
  if (explicit_key && is_tab_session_key(*explicit_key)) {
    return std::string(text::trim_white_space(*explicit_key));
  }
  if (services_.live_chat_tabs) {
    if (auto found = find_live_tab_session_key(services_.live_chat_tabs(), workspace_id, thread_id))
      return found;
  }
  if (!explicit_key || text::trim_white_space(*explicit_key).empty()) return std::nullopt;
  return std::string(text::trim_white_space(*explicit_key));
}

RouteRequest AgentSessions::thread_route_request(const std::string& workspace_id,
                                                 const std::string& thread_id,
                                                 const RouteRequest& route) const {
  auto tab_key = resolve_tab_session_key(workspace_id, thread_id, route.session_profile_id);
  std::optional<ThreadRoutingEntry> entry;
  if (services_.thread_routes)
    entry = find_thread_route_entry(services_.thread_routes(), workspace_id, thread_id);
  if (entry && thread_route_matches_request(route.profile_id, route.supplier_id,
                                            route.real_provider_override, entry)) {
    return RouteRequest{entry->provider_id, entry->supplier_id, entry->real_provider_override,
                        route_session_key(*entry, tab_key)};
  }
  return RouteRequest{route.profile_id, route.supplier_id, route.real_provider_override, tab_key};
}

asio::awaitable<std::expected<SessionPtr, std::string>> AgentSessions::resolve_thread_session(
    std::string workspace_id, std::string thread_id, RouteRequest route) {
  co_return co_await resolve_session_profile_id(
      workspace_id, thread_route_request(workspace_id, thread_id, route));
}

asio::awaitable<std::expected<SessionPtr, std::string>>
AgentSessions::resolve_thread_session_connected(std::string workspace_id, std::string thread_id,
                                                RouteRequest route) {
  co_return co_await ensure_workspace_session(workspace_id,
                                              thread_route_request(workspace_id, thread_id, route));
}

asio::awaitable<std::expected<SessionPtr, std::string>> AgentSessions::session_for_thread_history(
    std::string workspace_id, std::string thread_id, RouteRequest route) {
  auto found = co_await resolve_thread_session(workspace_id, thread_id, route);
  if (!found) co_return found;
  if (co_await workspace_session_alive(*found)) co_return found;
  co_return co_await resolve_thread_session_connected(std::move(workspace_id), std::move(thread_id),
                                                      std::move(route));
}

std::optional<ThreadRoutingEntry> AgentSessions::load_persisted_thread_route(
    std::string_view workspace_id, std::string_view thread_id) const {
  if (services_.thread_routes) {
    if (auto entry = find_thread_route_entry(services_.thread_routes(), workspace_id, thread_id))
      return entry;
  }
  if (!services_.load_thread_runtime_route) return std::nullopt;
  auto row = services_.load_thread_runtime_route(workspace_id, thread_id);
  if (!row) {
    log::logger("zazava_lib::codex")
        ->warn(
            "[zazava model-routing] failed to load persisted thread route workspace_id={} "
            "thread_id={} error={}",
            workspace_id, thread_id, row.error());
    return std::nullopt;
  }
  if (!*row) return std::nullopt;
  return thread_route_for_turn(workspace_id, thread_id, **row);
}

std::optional<std::string> AgentSessions::resolve_thread_service_tier(
    std::string_view workspace_id, std::string_view thread_id,
    const std::optional<ThreadRoutingEntry>& entry) const {
  if (entry) {
    if (auto tier = normalize_service_tier(entry->service_tier)) return tier;
  }
  if (!services_.load_thread_service_tier) return std::nullopt;
  auto stored = services_.load_thread_service_tier(workspace_id, thread_id);
  if (!stored || !*stored) return std::nullopt;
  return normalize_service_tier(**stored);
}

std::expected<std::string, std::string> AgentSessions::workspace_root_path(
    std::string_view workspace_id) const {
  auto workspace = services_.find_workspace(workspace_id);
  if (!workspace) return std::unexpected(std::string("workspace not found"));
  return workspace->path;
}

asio::awaitable<std::expected<void, std::string>> AgentSessions::respond_to_thread_server_request(
    std::string workspace_id, std::string thread_id, boost::json::value request_id,
    boost::json::value result) {
  auto session = co_await resolve_thread_session_connected(workspace_id, thread_id, RouteRequest{});
  if (!session) co_return std::unexpected(session.error());
  co_return co_await send_app_server_response(*session, std::move(request_id), std::move(result),
                                              std::move(thread_id));
}

asio::awaitable<std::expected<SessionRuntime, std::string>> AgentSessions::build_session_runtime(
    std::string workspace_id, RouteRequest route, std::optional<std::string> model) {
  auto workspace = services_.find_workspace(workspace_id);
  if (!workspace) co_return std::unexpected(std::string("workspace not found"));
  AgentSettingsView settings = services_.settings ? services_.settings() : AgentSettingsView{};
  const std::string profile_id = resolve_default_profile_id(
      route.profile_id ? std::optional<std::string_view>(*route.profile_id) : std::nullopt,
      workspace->default_profile_id, settings.default_profile_id);
  // The user's codex defaults and the feature flags before the Zelm sidecar
  // may rewrite the route; an explicit model before the catalog is made.
  RuntimeSteps steps;
  steps.after_resolution = [](SessionRuntime& runtime) {
    apply_codex_config_defaults(runtime, read_codex_config_defaults(resolve_codex_home()));
    codex_feature_flags(runtime);
  };
  if (model) {
    steps.before_catalog = [model = *model](SessionRuntime& runtime) {
      apply_session_model_override(runtime, model);
    };
  }
  co_return co_await services_.build_route(*workspace, profile_id, route.supplier_id,
                                           route.real_provider_override, std::move(steps));
}

}  // namespace zazava::agent
