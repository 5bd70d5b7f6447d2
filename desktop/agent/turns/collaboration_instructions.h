#pragma once
// A turn's developer instructions under the thread's Vantor switch: the
// user's Vantor block is merged into (or, once switched off, removed from)
// `collaborationMode.settings.developer_instructions` of "turn/start". When
// the mode carries no instructions of its own, the agent's built-in ones for
// the mode are fetched once per session through a short-lived helper thread.

#include <expected>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include "desktop/agent/runtime/session_runtime.h"
#include "desktop/agent/threads/notification_wait.h"
#include "desktop/agent/turns/turn_app_state.h"

namespace zazava::agent {

inline constexpr std::chrono::seconds kHelperSettingsWait{5};

enum class VantorState { none, enabled, disabled };

// `mode` trimmed, none when missing, not a string or blank.
std::optional<std::string> collaboration_mode_name(const boost::json::value& mode);
// The mode's `settings` object, or "collaborationMode.settings is required".
std::expected<boost::json::object*, std::string> collaboration_mode_settings(
    boost::json::value& mode);
// {"mode": "plan", "settings": {"model", "reasoning_effort": "medium",
// "developer_instructions": null}}.
boost::json::value plan_collaboration_mode(std::string_view model);
// A copy with `settings.model` (its own, else the fallback) and null
// developer instructions.
std::expected<boost::json::value, std::string> helper_collaboration_mode(
    const boost::json::value& mode, const std::optional<std::string>& fallback_model);
// {"mode": "default", "settings": {"model", "developer_instructions": null,
// "reasoning_effort"}}: the given model and effort, else the runtime's.
std::expected<boost::json::value, std::string> build_default_collaboration_mode(
    const SessionRuntime& runtime, const std::optional<std::string>& model,
    const std::optional<std::string>& effort);

// "thread/settings/updated" of this thread reporting this mode (any case).
bool match_collaboration_settings_update(const boost::json::value& message,
                                         std::string_view thread_id, std::string_view mode_key);

// Sets the mode on the helper thread and returns the mode the agent then
// reports for it (with its built-in instructions filled in).
boost::asio::awaitable<std::expected<boost::json::value, std::string>>
ensure_collaboration_instructions(SessionPtr session, NotificationReceiver& events,
                                  std::string helper_thread_id, boost::json::value mode);

// Rewrites params.collaborationMode for a thread with Vantor state; leaves a
// thread without state alone. `parent_thread_id`: the thread whose state
// governs a side conversation's turn.
boost::asio::awaitable<std::expected<VantorState, std::string>> prepare_turn_developer_instructions(
    TurnAppState& state, SessionPtr session, const SessionRuntime& runtime, std::string thread_id,
    std::optional<std::string> parent_thread_id, boost::json::object& params);

// After an accepted turn without the block: the switched-off entry goes from
// the store (revision raised, document saved, windows told). Only logs its
// failures.
boost::asio::awaitable<void> complete_pending_vantor_disable(TurnAppState& state,
                                                             std::string thread_id);

}  // namespace zazava::agent
