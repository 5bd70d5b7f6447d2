#pragma once
// A thread's access mode ("full-access", "read-only" or "default"): which
// mode a request for the thread runs with, and remembering the mode chosen
// for it (in the thread access store and the `access_mode` column of its
// membership row).

#include <expected>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "desktop/agent/threads/thread_app_state.h"

namespace zazava::agent {

// The explicit mode when one is given with text in it, else the thread's
// stored entry, else the settings' defaultThreadAccessMode, each in normal
// form. A blank explicit mode counts as none, so that an empty argument
// never widens a thread that was made read-only.
std::string resolve_thread_access_mode(ThreadAppState& state, std::string_view workspace_id,
                                       std::optional<std::string_view> thread_id,
                                       const std::optional<std::string>& explicit_mode);

// Upserts the thread's entry in the store (in memory even when the write
// fails), then writes the registered workspace's rows in its serialised
// update; an unregistered workspace writes nothing and succeeds.
boost::asio::awaitable<std::expected<void, std::string>> persist_thread_access_mode(
    ThreadAppState& state, std::string workspace_id, std::string thread_id, std::string mode);

}  // namespace zazava::agent
