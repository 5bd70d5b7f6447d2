#pragma once
// The five front-end commands that inspect and clean up the workspace
// session broker's sessions: a diagnostics picture (at once, or through
// events), the end of the whole broker, the end of one detached session and
// an immediate reap of the sessions no chat tab refers to. None of them
// starts the broker.

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "desktop/agent/session/detached_diagnostics.h"

namespace zazava::agent {

inline constexpr std::string_view kDetachedWorkspaceDiagnosticsEventName =
    "zazava://detached-workspace-diagnostics-updated";
// How long the broker gets to end after it answered "shutdown".
inline constexpr std::chrono::milliseconds kBrokerShutdownGrace{180};

struct DetachedWorkspaceDiagnosticsEvent {
  std::string request_id;
  std::string status;  // "started", "finished" or "error"
  std::optional<DetachedWorkspaceDiagnostics> diagnostics;
  std::optional<std::string> error;
};

// What the commands need of the application.
struct DetachedBrokerCommandContext {
  std::filesystem::path app_data_dir;
  // The chat tabs' references (saved tabs, then open tabs; see
  // collect_detached_tab_references).
  std::function<DetachedTabReferences()> tab_references;
  // Drops the desktop's handles of every broker-owned session, or of the one
  // registered under `registry_key`; nothing is sent to the broker.
  std::function<void()> forget_detached_sessions;
  std::function<void(const std::string& registry_key)> forget_session;
  std::function<void(const DetachedWorkspaceDiagnosticsEvent&)> emit;
};

asio::awaitable<std::expected<DetachedWorkspaceDiagnostics, std::string>>
get_detached_workspace_diagnostics(const DetachedBrokerCommandContext& context);

// Starts the background collection and returns at once; the events carry
// the trimmed `request_id`, or a new UUID when it is absent or blank.
void request_detached_workspace_diagnostics(asio::any_io_executor executor,
                                            DetachedBrokerCommandContext context,
                                            std::optional<std::string> request_id);

asio::awaitable<std::expected<DetachedWorkspaceDiagnostics, std::string>>
terminate_detached_workspace_broker(const DetachedBrokerCommandContext& context);

asio::awaitable<std::expected<DetachedWorkspaceDiagnostics, std::string>>
reap_detached_workspace_orphans_now(const DetachedBrokerCommandContext& context);

// `session_profile_id` is the session's key at the broker.
asio::awaitable<std::expected<DetachedWorkspaceDiagnostics, std::string>>
terminate_detached_workspace_session(const DetachedBrokerCommandContext& context,
                                     std::string workspace_id, std::string session_profile_id);

}  // namespace zazava::agent

template <>
struct zazava::json::RecordTraits<zazava::agent::DetachedWorkspaceDiagnosticsEvent> {
  using R = zazava::agent::DetachedWorkspaceDiagnosticsEvent;
  static constexpr std::string_view name = "DetachedWorkspaceDiagnosticsEvent";
  static constexpr auto fields =
      std::tuple{field("requestId", &R::request_id), field("status", &R::status),
                 field("diagnostics", &R::diagnostics).skip_if_absent(),
                 field("error", &R::error).skip_if_absent()};
};
