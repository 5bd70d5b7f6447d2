#include "desktop/app/agent_wiring.h"

#include "desktop/agent/session/agent_sessions.h"
#include "desktop/agent/session/event_pipeline.h"
#include "desktop/agent/telemetry/turn_telemetry_recorder.h"
#include "desktop/agent/threads/thread_names.h"
#include "desktop/agent/turns/conversation_commands.h"
#include "desktop/agent/turns/conversation_service.h"
#include "desktop/app/app_version.h"
#include "desktop/app/session_route_preparation.h"
#include "desktop/app_state_db/thread_route_columns.h"

namespace zazava::app {
namespace {

namespace asio = boost::asio;

std::optional<std::string> text_member(const boost::json::value& object, std::string_view key) {
  const auto* map = object.if_object();
  const auto* value = map ? map->if_contains(key) : nullptr;
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return std::string(value->get_string());
}

agent::AgentSessionServices session_services(const std::shared_ptr<AppState>& state,
                                             asio::any_io_executor blocking) {
  agent::AgentSessionServices services;
  AppState* s = state.get();
  services.find_workspace = [s](std::string_view id) -> std::optional<app_state::WorkspaceEntry> {
    auto workspaces = s->workspace_entries.lock();
    auto found = workspaces->find(std::string(id));
    if (found == workspaces->end()) return std::nullopt;
    return found->second;
  };
  services.settings = [s] {
    const auto settings = s->settings.current();
    return agent::AgentSettingsView{settings.codex_bin, settings.default_profile_id};
  };
  // The state outlives its sessions; the weak handle lets the route
  // preparation hold it only while it runs.
  services.build_route = [weak = std::weak_ptr<AppState>(state), blocking](
                             const app_state::WorkspaceEntry&, std::string profile_id,
                             std::optional<std::string> supplier_id,
                             std::optional<std::string> real_provider_override,
                             agent::RuntimeSteps steps)
      -> asio::awaitable<std::expected<agent::SessionRuntime, std::string>> {
    auto held = weak.lock();
    if (!held) co_return std::unexpected(std::string("the application is shutting down"));
    co_return co_await prepare_session_route(
        std::move(held), std::move(profile_id), std::move(supplier_id),
        std::move(real_provider_override), blocking, std::move(steps));
  };
  services.client_version = std::string(kAppVersion);
  services.thread_routes = [s] { return s->thread_routes.copy().routes; };
  services.live_chat_tabs = [s] {
    std::vector<agent::LiveChatTabRef> tabs;
    for (const auto& tab : s->live_chat_tabs.copy().tabs) {
      auto workspace = text_member(tab, "workspaceId");
      if (!workspace) continue;
      tabs.push_back(
          {*workspace, text_member(tab, "threadId"), text_member(tab, "sessionProfileId")});
    }
    return tabs;
  };
  services.load_thread_runtime_route = [s](std::string_view workspace_id,
                                           std::string_view thread_id) {
    return app_state::load_workspace_thread_runtime_route(s->app_state_db, workspace_id, thread_id);
  };
  services.load_thread_service_tier = [s](std::string_view workspace_id,
                                          std::string_view thread_id) {
    return app_state::load_workspace_thread_service_tier(s->app_state_db, workspace_id, thread_id);
  };
  services.app_data_dir = s->data_dir;
  return services;
}

}  // namespace

void wire_agent_sessions(const std::shared_ptr<AppState>& state, asio::any_io_executor runtime,
                         asio::any_io_executor blocking) {
  auto active_turns = std::make_shared<agent::ActiveTurnSet>();
  state->active_turns = active_turns;
  bridge::AppServerEventObservers observers;
  observers.stage_log = agent::log_app_server_event_stage;
  observers.journaled = [active_turns](const bridge::AppServerEvent& event) {
    agent::track_turn_activity(*active_turns, event);
  };
  if (auto recorder = state->turn_telemetry) {
    observers.turn_telemetry = [recorder](const bridge::AppServerEvent& event) {
      recorder->record_attached_event(event);
    };
  }
  state->app_server_events = std::make_shared<bridge::AppServerEventPath>(
      *state->app_server_event_journal, *state->window_events, runtime, std::move(observers));
  // The pipeline stores the agent's thread titles through the thread code,
  // which exists only once the sessions do: the state's service is looked up
  // when a title arrives.
  auto persist_title = [weak = std::weak_ptr<AppState>(state)](
                           std::string workspace_id, std::string thread_id,
                           std::string title) -> asio::awaitable<std::expected<void, std::string>> {
    auto held = weak.lock();
    auto service = held ? held->conversations : nullptr;
    if (!service) co_return std::unexpected(std::string("thread titles are not available"));
    co_return co_await agent::persist_thread_name(service->threads(), std::move(workspace_id),
                                                  std::move(thread_id), std::move(title));
  };
  state->agent_events = std::make_shared<agent::AgentEventPipeline>(
      runtime, *state->app_server_events, std::move(persist_title));
  state->workspace_sessions = std::make_shared<agent::AgentSessions>(
      runtime, session_services(state, std::move(blocking)), state->agent_events);
}

void wire_conversations(bridge::CommandRegistry& registry, const std::shared_ptr<AppState>& state,
                        std::shared_ptr<workspaces::Workspaces> workspace_service,
                        asio::any_io_executor runtime, asio::any_io_executor blocking) {
  agent::ThreadAppState threads{state->workspace_entries, state->settings,
                                state->thread_access,     state->thread_routes,
                                state->thread_list,       state->mcp_servers,
                                state->skill_settings,    state->remote_environments,
                                state->app_state_db,      state->symphony_db,
                                state->data_dir,          *state->workspace_sessions,
                                *workspace_service,       *state->window_events,
                                std::move(blocking),      std::string(kAppVersion)};
  state->workspace_service = std::move(workspace_service);
  state->conversations = std::make_shared<agent::ConversationService>(
      threads, agent::TurnStores{state->vantor_instructions, state->vantor_instructions_error},
      *state->agent_events, state->active_turns, runtime);
  if (auto recorder = state->turn_telemetry) {
    state->conversations->set_turn_start_telemetry(
        [recorder](const agent::TurnTelemetryRegistration& registration) {
          recorder->record_turn_start(registration);
        });
  }
  agent::register_conversation_commands(registry, state->conversations);
}

}  // namespace zazava::app
