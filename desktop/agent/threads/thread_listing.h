#pragma once
// One page of a workspace's threads as the agent lists them for its folder,
// completed with what the desktop knows (fork origin, membership and route,
// Symphony state, message counts) and with remembered threads the agent did
// not list.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>

#include "desktop/agent/threads/thread_app_state.h"

namespace zazava::agent {

// {"result": {"data": [...], "nextCursor": text or null}}.
boost::asio::awaitable<std::expected<boost::json::value, std::string>> list_threads(
    ThreadAppState& state, std::string workspace_id, std::optional<std::string> cursor,
    std::optional<std::uint32_t> limit);

}  // namespace zazava::agent
