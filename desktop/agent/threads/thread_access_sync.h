#pragma once
// Making a thread's access mode current on its live session: nothing is sent
// when the session already reports the expected approval policy and sandbox;
// otherwise "thread/settings/update" and a wait for "thread/settings/updated".
// The mode is then stored for the thread.

#include <expected>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "desktop/agent/threads/thread_app_state.h"

namespace zazava::agent {

inline constexpr std::chrono::seconds kAccessSettingsWait{20};

// The mode that is now current, or an error text (the agent's own text
// "thread not found: {id}" for a thread it has not loaded).
boost::asio::awaitable<std::expected<std::string, std::string>> sync_thread_access_settings(
    ThreadAppState& state, SessionPtr session, std::string workspace_id, std::string thread_id,
    std::optional<std::string> requested_mode);

// True for "thread/settings/updated" of this thread with these settings.
bool match_access_settings_update(const boost::json::value& message, std::string_view thread_id,
                                  std::string_view approval_policy, std::string_view sandbox_type);

}  // namespace zazava::agent
