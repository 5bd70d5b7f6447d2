#pragma once
// Rules that pick the session serving a thread: the thread's persisted route
// and whether a request agrees with it, and the chat tab that shows it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/app_state_db/provider_records.h"
#include "desktop/app_state_db/workspace_table_records.h"

namespace zazava::agent {

using app_state::ThreadRoutingEntry;

// A chat tab as the front end last reported it.
struct LiveChatTabRef {
  std::string workspace_id;
  std::optional<std::string> thread_id;
  std::optional<std::string> session_key;
};

// The route columns of a `workspace_threads` row.
using app_state::PersistedThreadRoute;

std::optional<ThreadRoutingEntry> find_thread_route_entry(
    const std::vector<ThreadRoutingEntry>& routes, std::string_view workspace_id,
    std::string_view thread_id);

// Whether a persisted route may serve a request with these route ids.
bool thread_route_matches_request(const std::optional<std::string>& profile_id,
                                  const std::optional<std::string>& supplier_id,
                                  const std::optional<std::string>& real_provider_override,
                                  const std::optional<ThreadRoutingEntry>& entry);

// A tab key given explicitly, else the entry's managed session profile id.
std::optional<std::string> route_session_key(const ThreadRoutingEntry& entry,
                                             const std::optional<std::string>& explicit_key);

// The session key of the first live tab that shows the thread.
std::optional<std::string> find_live_tab_session_key(const std::vector<LiveChatTabRef>& tabs,
                                                     std::string_view workspace_id,
                                                     std::string_view thread_id);

// A table route as a routing entry: only a route with a provider and no
// supplier, and with a model or an effort.
std::optional<ThreadRoutingEntry> thread_route_for_turn(std::string_view workspace_id,
                                                        std::string_view thread_id,
                                                        const PersistedThreadRoute& route);

// "fast"/"priority" -> "fast", "flex"/"scale" -> "scale", else lower-cased.
std::optional<std::string> normalize_service_tier(const std::optional<std::string>& tier);

}  // namespace zazava::agent
