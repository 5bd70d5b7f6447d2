#pragma once
// Commands that forward one request about an existing thread and hand the
// agent's whole answer back: archive (with the Symphony root's archiving),
// compact and unsubscribe.

#include <expected>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>

#include "desktop/agent/threads/thread_app_state.h"

namespace zazava::agent {

using AgentAnswer = std::expected<boost::json::value, std::string>;

// "thread/archive" on the thread's session; then, whatever the answer, the
// thread's Symphony root is marked archived (failures of that are dropped).
boost::asio::awaitable<AgentAnswer> archive_thread(ThreadAppState& state, std::string workspace_id,
                                                   std::string thread_id, RouteRequest route);
// "thread/compact/start" on the thread's session.
boost::asio::awaitable<AgentAnswer> compact_thread(ThreadAppState& state, std::string workspace_id,
                                                   std::string thread_id, RouteRequest route);
// "thread/unsubscribe" on the session already connected for the workspace and
// route (the thread's stored route plays no part).
boost::asio::awaitable<AgentAnswer> unsubscribe_thread(ThreadAppState& state,
                                                       std::string workspace_id,
                                                       std::string thread_id, RouteRequest route);

}  // namespace zazava::agent
