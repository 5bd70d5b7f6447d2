#pragma once
// A thread's title: a rename goes to the agent first ("thread/name/set") and
// is stored once accepted; the agent's own titles ("thread/name/updated")
// are stored by the event pipeline through persist_thread_name. Storing
// writes the `thread_index` row, then the two in-memory copies the thread
// lists are drawn from (imported threads, the thread-list cache).

#include <expected>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "desktop/agent/threads/thread_app_state.h"

namespace zazava::agent {

// The stored (trimmed) name, or an error text.
boost::asio::awaitable<std::expected<std::string, std::string>> rename_codex_thread(
    ThreadAppState& state, std::string workspace_id, std::string thread_id, std::string name,
    RouteRequest route);

boost::asio::awaitable<std::expected<void, std::string>> persist_thread_name(
    ThreadAppState& state, std::string workspace_id, std::string thread_id, std::string name);

}  // namespace zazava::agent
