#include "desktop/app/broker_command_wiring.h"

// g++ 12 misreads the frame of coroutine lambdas as a new/delete mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include "desktop/agent/session/agent_sessions.h"

namespace zazava::app {
namespace {

struct RequestDiagnosticsArgs {
  std::optional<std::string> request_id;
};
struct TerminateSessionArgs {
  std::string workspace_id;
  std::string session_profile_id;
};

}  // namespace
}  // namespace zazava::app

template <>
struct zazava::json::RecordTraits<zazava::app::RequestDiagnosticsArgs> {
  static constexpr std::string_view name = "RequestDiagnosticsArgs";
  static constexpr auto fields =
      std::tuple{field("requestId", &zazava::app::RequestDiagnosticsArgs::request_id)};
};
template <>
struct zazava::json::RecordTraits<zazava::app::TerminateSessionArgs> {
  using A = zazava::app::TerminateSessionArgs;
  static constexpr std::string_view name = "TerminateSessionArgs";
  static constexpr auto fields = std::tuple{field("workspaceId", &A::workspace_id),
                                            field("sessionProfileId", &A::session_profile_id)};
};

namespace zazava::app {

using agent::DetachedWorkspaceDiagnostics;
using bridge::CommandContext;
using bridge::CommandTask;

namespace {

constexpr std::string_view kDetachedKeyPrefix = "detached::";

std::string text_member(const boost::json::value& tab, std::string_view key) {
  const auto* object = tab.if_object();
  const auto* value = object ? object->if_contains(key) : nullptr;
  return value && value->is_string() ? std::string(value->get_string()) : std::string();
}

}  // namespace

agent::DetachedBrokerCommandContext detached_broker_command_context(
    const std::shared_ptr<AppState>& state) {
  agent::DetachedBrokerCommandContext context;
  context.app_data_dir = state->data_dir;
  std::weak_ptr<AppState> weak = state;
  // The saved tabs' lock is released before the open tabs' is taken.
  context.tab_references = [weak]() -> agent::DetachedTabReferences {
    auto state = weak.lock();
    if (!state) return {};
    const auto saved = state->chat_tabs.lock()->tabs;
    std::vector<agent::LiveTabLabel> live;
    {
      auto tabs = state->live_chat_tabs.lock();
      for (const auto& tab : tabs->tabs)
        live.push_back({text_member(tab, "id"), text_member(tab, "label")});
    }
    return agent::collect_detached_tab_references(saved, live);
  };
  context.forget_detached_sessions = [weak] {
    auto state = weak.lock();
    if (!state || !state->workspace_sessions) return;
    auto& registry = state->workspace_sessions->registry();
    for (const auto& [key, session] : registry.snapshot()) {
      if (session->profile_id().starts_with(kDetachedKeyPrefix))
        registry.remove_if_same(key, session);
    }
  };
  context.forget_session = [weak](const std::string& key) {
    auto state = weak.lock();
    if (!state || !state->workspace_sessions) return;
    auto& registry = state->workspace_sessions->registry();
    if (auto session = registry.find(key)) registry.remove_if_same(key, session);
  };
  context.emit = [weak](const agent::DetachedWorkspaceDiagnosticsEvent& event) {
    if (auto state = weak.lock()) {
      state->window_events->emit(agent::kDetachedWorkspaceDiagnosticsEventName, event);
    }
  };
  return context;
}

void register_workspace_broker_commands(bridge::CommandRegistry& registry,
                                        std::shared_ptr<AppState> state,
                                        boost::asio::any_io_executor executor) {
  auto context = std::make_shared<const agent::DetachedBrokerCommandContext>(
      detached_broker_command_context(state));
  registry.add<RequestDiagnosticsArgs>(
      "request_detached_workspace_diagnostics",
      [context, executor](RequestDiagnosticsArgs args, const CommandContext&) -> CommandTask<void> {
        agent::request_detached_workspace_diagnostics(executor, *context,
                                                      std::move(args.request_id));
        co_return std::expected<void, std::string>{};
      });
  registry.add("get_detached_workspace_diagnostics",
               [context](const CommandContext&) -> CommandTask<DetachedWorkspaceDiagnostics> {
                 co_return co_await agent::get_detached_workspace_diagnostics(*context);
               });
  registry.add("terminate_detached_workspace_broker",
               [context](const CommandContext&) -> CommandTask<DetachedWorkspaceDiagnostics> {
                 co_return co_await agent::terminate_detached_workspace_broker(*context);
               });
  registry.add("reap_detached_workspace_orphans_now",
               [context](const CommandContext&) -> CommandTask<DetachedWorkspaceDiagnostics> {
                 co_return co_await agent::reap_detached_workspace_orphans_now(*context);
               });
  registry.add<TerminateSessionArgs>(
      "terminate_detached_workspace_session",
      [context](TerminateSessionArgs args,
                const CommandContext&) -> CommandTask<DetachedWorkspaceDiagnostics> {
        co_return co_await agent::terminate_detached_workspace_session(
            *context, std::move(args.workspace_id), std::move(args.session_profile_id));
      });
}

}  // namespace zazava::app
