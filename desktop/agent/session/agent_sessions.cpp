#include "desktop/agent/session/agent_sessions.h"

#include <fmt/format.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "common/log/log.h"
#include "common/text/unicode_text.h"
#include "desktop/agent/runtime/session_profile_rules.h"
#include "desktop/agent/session/app_server_launch.h"
#include "desktop/agent/session/broker_launch.h"

namespace zazava::agent {
namespace {

auto connect_log() {
  return log::logger("zazava_lib::app_server");
}

std::optional<std::string_view> view(const std::optional<std::string>& text) {
  return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

}  // namespace

SessionPtr SessionRegistry::find(std::string_view key) const {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(key);
  return it == sessions_.end() ? nullptr : it->second;
}

SessionPtr SessionRegistry::insert(const std::string& key, SessionPtr session) {
  std::lock_guard lock(mutex_);
  auto& slot = sessions_[key];
  return std::exchange(slot, std::move(session));
}

void SessionRegistry::remove_if_same(const std::string& key, const SessionPtr& session) {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(key);
  if (it != sessions_.end() && it->second == session) sessions_.erase(it);
}

std::vector<std::pair<std::string, SessionPtr>> SessionRegistry::snapshot() const {
  std::lock_guard lock(mutex_);
  return {sessions_.begin(), sessions_.end()};
}

AgentSessions::AgentSessions(asio::any_io_executor executor, AgentSessionServices services,
                             std::shared_ptr<AgentEventPipeline> pipeline)
    : executor_(std::move(executor)),
      services_(std::move(services)),
      pipeline_(std::move(pipeline)) {}

std::shared_ptr<AsyncMutex> AgentSessions::connect_lock(const std::string& workspace_id) {
  std::lock_guard lock(connect_locks_mutex_);
  auto& slot = connect_locks_[workspace_id];
  if (!slot) slot = std::make_shared<AsyncMutex>(executor_);
  return slot;
}

asio::awaitable<std::expected<AgentSessions::ResolvedRoute, std::string>>
AgentSessions::resolve_route(const std::string& workspace_id, const RouteRequest& route) {
  auto workspace = services_.find_workspace(workspace_id);
  if (!workspace) co_return std::unexpected(std::string("workspace not found"));
  AgentSettingsView settings = services_.settings ? services_.settings() : AgentSettingsView{};
  const std::string profile_id = resolve_default_profile_id(
      view(route.profile_id), workspace->default_profile_id, settings.default_profile_id);
  // A named local: g++ 12 destroys an aggregate temporary of a co_await
  // expression twice.
  RuntimeSteps no_steps;
  auto runtime = co_await services_.build_route(*workspace, profile_id, route.supplier_id,
                                                route.real_provider_override, std::move(no_steps));
  if (!runtime) co_return std::unexpected(runtime.error());
  ResolvedRoute resolved{std::move(*workspace), std::move(settings), std::move(*runtime), {}, {}};
  resolved.effective_profile_id =
      effective_session_profile_id(resolved.runtime.route_key, view(route.session_profile_id));
  resolved.session_key = codex_process_label(workspace_id, resolved.effective_profile_id);
  co_return resolved;
}

std::shared_ptr<AgentSessions::EndSignal> AgentSessions::begin_ending(const std::string& key,
                                                                      const SessionPtr& session) {
  registry_.remove_if_same(key, session);
  auto signal = std::make_shared<EndSignal>(executor_, 0);
  std::lock_guard lock(ending_->mutex);
  ending_->signals.emplace(session->workspace_id(), signal);
  return signal;
}

asio::awaitable<std::expected<void, std::string>> AgentSessions::finish_ending(
    std::shared_ptr<EndingSessions> ending, SessionPtr session, std::shared_ptr<EndSignal> signal) {
  auto closed = co_await close_app_server_session(session);
  signal->close();
  std::lock_guard lock(ending->mutex);
  std::erase_if(ending->signals, [&](const auto& entry) { return entry.second == signal; });
  co_return closed;
}

asio::awaitable<std::expected<void, std::string>> AgentSessions::end_session(const std::string& key,
                                                                             SessionPtr session) {
  auto signal = begin_ending(key, session);
  co_return co_await finish_ending(ending_, std::move(session), std::move(signal));
}

void AgentSessions::release_attached_sessions(const std::vector<std::string>& session_profile_ids) {
  if (session_profile_ids.empty()) return;
  for (const auto& [key, session] : registry_.snapshot()) {
    if (!session->attached() || std::find(session_profile_ids.begin(), session_profile_ids.end(),
                                          session->profile_id()) == session_profile_ids.end()) {
      continue;
    }
    connect_log()->info(
        "[zazava lifecycle] releasing the session of a page that is gone workspace_id={} "
        "profile_id={}",
        session->workspace_id(), session->profile_id());
    asio::co_spawn(
        executor_,
        [ending = ending_, session,
         signal = begin_ending(key, session)]() -> asio::awaitable<void> {
          if (auto closed = co_await finish_ending(ending, session, signal); !closed) {
            connect_log()->warn("[zazava lifecycle] failed to close a released session: {}",
                                closed.error());
          }
        },
        asio::detached);
  }
}

asio::awaitable<void> AgentSessions::wait_for_ending_sessions(const std::string& workspace_id) {
  std::vector<std::shared_ptr<EndSignal>> signals;
  {
    std::lock_guard lock(ending_->mutex);
    auto [first, last] = ending_->signals.equal_range(workspace_id);
    for (auto it = first; it != last; ++it)
      signals.push_back(it->second);
  }
  // Nothing is ever sent: a receive completes once the signal is closed.
  for (const auto& signal : signals)
    co_await signal->async_receive(asio::as_tuple(asio::use_awaitable));
}

asio::awaitable<std::expected<SessionPtr, std::string>> AgentSessions::start_session(
    const app_state::WorkspaceEntry& workspace, settings::ProviderProfile profile,
    std::map<std::string, std::string> env, std::string fingerprint,
    std::optional<std::string> codex_bin) {
  co_await wait_for_ending_sessions(workspace.id);
  const std::string effective = profile.id;
  if (!is_detached_session_key(effective)) {
    // Built as a named local: g++ 12 destroys an aggregate temporary inside a
    // co_await expression twice.
    LaunchInputs inputs{pipeline_->sink(true),
                        workspace,
                        services_.client_version,
                        std::move(profile),
                        std::move(fingerprint),
                        std::move(codex_bin),
                        std::move(env)};
    co_return co_await spawn_app_server_session(std::move(inputs));
  }
  connect_log()->info(
      "[zazava detached][connect_workspace_inner] spawning detached workspace_id={} "
      "broker_session_key={} "
      "state_session_key={}",
      workspace.id, effective, codex_process_label(workspace.id, effective));
  DetachedOpenParameters open{workspace,          std::move(codex_bin),   services_.client_version,
                              std::move(profile), std::move(fingerprint), std::move(env)};
  // Named locals: g++ 12 destroys an aggregate temporary of a co_await
  // expression twice.
  const BrokerLaunchSettings launch{services_.app_data_dir, services_.broker_program};
  DetachedSessionSinks sinks{pipeline_->sink(false), pipeline_->telemetry_sink()};
  co_return co_await ensure_workspace_session_broker(launch, std::move(sinks), effective,
                                                     std::move(open));
}

asio::awaitable<std::expected<void, std::string>> AgentSessions::connect_workspace_inner(
    std::string workspace_id, RouteRequest route, bool force_respawn) {
  // One connection at a time per workspace: connecting one workspace never
  // waits for the (possibly slow) start of another's agent.
  auto lock = connect_lock(workspace_id);
  auto guard = co_await lock->lock();

  auto resolved = co_await resolve_route(workspace_id, route);
  if (!resolved) co_return std::unexpected(resolved.error());
  const std::string& key = resolved->session_key;
  const std::string fingerprint =
      compute_runtime_fingerprint(resolved->runtime, resolved->effective_profile_id);
  const bool detached = is_detached_session_key(resolved->effective_profile_id);
  if (detached) {
    connect_log()->info(
        "[zazava detached][connect_workspace_inner] workspace_id={} "
        "effective_session_profile_id={} "
        "session_key={} force_respawn={}",
        workspace_id, resolved->effective_profile_id, key, force_respawn);
  }

  if (SessionPtr existing = registry_.find(key)) {
    const bool alive = co_await workspace_session_alive(existing);
    if (force_respawn) {
      registry_.remove_if_same(key, existing);
      if (alive) {
        if (auto closed = co_await close_app_server_session(existing); !closed) co_return closed;
      }
    } else if (!alive) {
      registry_.remove_if_same(key, existing);
    } else if (existing->runtime_fingerprint() != fingerprint) {
      connect_log()->info(
          "[zazava app-server] respawn workspace_id={} session_key={} "
          "reason=runtime_fingerprint_changed",
          workspace_id, key);
      registry_.remove_if_same(key, existing);
      if (auto closed = co_await close_app_server_session(existing); !closed) co_return closed;
    } else {
      if (detached) {
        connect_log()->info(
            "[zazava detached][connect_workspace_inner] existing alive workspace_id={} "
            "session_key={}",
            workspace_id, key);
      }
      co_return std::expected<void, std::string>{};
    }
  }

  settings::ProviderProfile profile = resolved->runtime.profile;
  profile.id = resolved->effective_profile_id;
  auto started =
      co_await start_session(resolved->workspace, std::move(profile), resolved->runtime.launch_env,
                             fingerprint, resolved->settings.codex_bin);
  if (!started) co_return std::unexpected(started.error());
  if (SessionPtr displaced = registry_.insert(key, *started)) {
    if (auto closed = co_await close_app_server_session(displaced); !closed) co_return closed;
  }
  co_return std::expected<void, std::string>{};
}

asio::awaitable<std::expected<std::string, std::string>> AgentSessions::session_key_for(
    std::string workspace_id, RouteRequest route) {
  auto workspace = services_.find_workspace(workspace_id);
  if (!workspace) co_return std::unexpected(std::string("workspace not found"));
  AgentSettingsView settings = services_.settings ? services_.settings() : AgentSettingsView{};
  const std::string profile_id = resolve_default_profile_id(
      view(route.profile_id), workspace->default_profile_id, settings.default_profile_id);
  std::string route_key;
  if (is_managed_gateway_route(profile_id, view(route.supplier_id))) {
    route_key = fmt::format("managed::{}::{}", "managed-codex-account-gateway-provider",
                            "managed-codex-account-gateway");
  } else if (services_.resolve_route_key) {
    auto key =
        services_.resolve_route_key(profile_id, route.supplier_id, route.real_provider_override);
    if (!key) co_return std::unexpected(key.error());
    route_key = std::move(*key);
  } else {
    RuntimeSteps no_steps;
    auto runtime =
        co_await services_.build_route(*workspace, profile_id, route.supplier_id,
                                       route.real_provider_override, std::move(no_steps));
    if (!runtime) co_return std::unexpected(runtime.error());
    route_key = runtime->route_key;
  }
  co_return codex_process_label(
      workspace_id, effective_session_profile_id(route_key, view(route.session_profile_id)));
}

asio::awaitable<std::expected<SessionPtr, std::string>> AgentSessions::resolve_session_profile_id(
    std::string workspace_id, RouteRequest route) {
  auto key = co_await session_key_for(std::move(workspace_id), std::move(route));
  if (!key) co_return std::unexpected(key.error());
  if (SessionPtr session = registry_.find(*key)) co_return session;
  co_return std::unexpected(std::string("workspace/profile not connected"));
}

asio::awaitable<std::expected<SessionPtr, std::string>> AgentSessions::ensure_workspace_session(
    std::string workspace_id, RouteRequest route) {
  if (auto connected = co_await connect_workspace_inner(workspace_id, route); !connected) {
    co_return std::unexpected(connected.error());
  }
  co_return co_await resolve_session_profile_id(std::move(workspace_id), std::move(route));
}

asio::awaitable<std::expected<SessionPtr, std::string>>
AgentSessions::session_for_workspace_command(std::optional<std::string> session_profile_id,
                                             std::string workspace_id) {
  const std::string profile_id =
      effective_session_profile_id(kDefaultProfileId, view(session_profile_id));
  const std::string key = codex_process_label(workspace_id, profile_id);
  if (SessionPtr existing = registry_.find(key)) {
    if (co_await workspace_session_alive(existing)) co_return existing;
    registry_.remove_if_same(key, existing);
  }
  auto workspace = services_.find_workspace(workspace_id);
  if (!workspace) co_return std::unexpected(std::string("workspace not found"));
  AgentSettingsView settings = services_.settings ? services_.settings() : AgentSettingsView{};
  settings::ProviderProfile profile = default_codex_profile();
  profile.id = profile_id;
  auto started = co_await start_session(*workspace, std::move(profile), {}, "builtin:" + profile_id,
                                        settings.codex_bin);
  if (!started) co_return std::unexpected(started.error());
  if (SessionPtr replaced = registry_.insert(key, *started)) {
    (void)co_await close_app_server_session(replaced);
  }
  co_return *started;
}

}  // namespace zazava::agent
