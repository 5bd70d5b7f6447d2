#pragma once
// Registration of a thread the agent just started or resumed: its
// `thread_index` row and workspace membership, and the thread object handed
// to the front end completed with what the desktop knows of the thread (its
// stored route, access mode, membership row and Symphony state).

#include <expected>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/json/object.hpp>

#include "desktop/agent/threads/thread_app_state.h"
#include "desktop/agent/threads/thread_list_assembly.h"
#include "desktop/symphony/symphony_roots.h"

namespace zazava::agent {

// The Symphony members of listed or enriched threads, from a loaded store.
ThreadSymphonyInfo thread_symphony_info(const symphony::SymphonyStoreView& store,
                                        std::string workspace_id);

// A thread time of the agent (seconds since the epoch) as the thread index
// keeps it: unchanged, like the times of imported and listed threads, so
// that rows built from the index sort beside the agent's own; 0 for
// anything but a whole number that is not negative.
std::uint64_t agent_thread_time(const boost::json::value* value);

// The thread as a Symphony root of the workspace (the windows are told when
// that changed the store).
boost::asio::awaitable<std::expected<void, std::string>> register_thread_symphony_root(
    ThreadAppState& state, std::string workspace_id, std::string thread_id);

boost::asio::awaitable<std::expected<void, std::string>> enrich_thread_payload(
    ThreadAppState& state, std::string workspace_id, std::string origin,
    boost::json::object& thread);

}  // namespace zazava::agent
