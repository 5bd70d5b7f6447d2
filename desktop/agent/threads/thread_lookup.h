#pragma once
// Lookups of threads by folder or by id that belong to no workspace session:
// they run on any live session of the default profile, or else on a private
// session started for the lookup and closed after it.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>

#include "desktop/agent/threads/thread_app_state.h"

namespace zazava::agent {

inline constexpr std::string_view kLookupWorkspaceName = "Thread Lookup";
inline constexpr std::uint32_t kThreadListPageLimit = 2000;

struct LookupSession {
  SessionPtr session;
  // Started for this caller alone, which must close it.
  bool opened = false;
};

boost::asio::awaitable<std::expected<LookupSession, std::string>> open_thread_lookup_session(
    ThreadAppState& state);

// One "thread/list" page: `cursor` (null without one), `limit` (2000 when
// none; 0 counts as 1; at most 2000), `sortKey` "updated_at", every model
// provider, and `cwd` when a folder is given. The whole answer, unchecked.
boost::asio::awaitable<ReplyOutcome> request_thread_list_page(SessionPtr session,
                                                              std::optional<std::string> cursor,
                                                              std::optional<std::uint32_t> limit,
                                                              std::optional<std::string> cwd);

// "thread/read" without turns on a lookup session (a private one is closed
// before the answer is returned).
boost::asio::awaitable<ReplyOutcome> read_thread_without_turns(ThreadAppState& state,
                                                               std::string thread_id);

// Closes a private lookup session; a failure to close is of no consequence.
boost::asio::awaitable<void> release_lookup_session(LookupSession lookup);

}  // namespace zazava::agent
