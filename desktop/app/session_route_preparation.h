#pragma once

// The runtime an agent session starts with for a route selection: resolved
// from the stores (the settings' launch profiles, the providers and the
// suppliers), routed through the Zelm sidecar when its supplier speaks Chat
// Completions (sidecar started or reused, target registered, launch profile
// rewritten), and given its model catalog in the app data folder. This is
// what AgentSessionServices::build_route answers.

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "desktop/agent/runtime/session_runtime.h"
#include "desktop/app/app_state.h"

namespace zazava::app {

boost::asio::awaitable<std::expected<agent::SessionRuntime, std::string>> prepare_session_route(
    std::shared_ptr<AppState> state, std::string profile_id, std::optional<std::string> supplier_id,
    std::optional<std::string> real_provider_override, boost::asio::any_io_executor blocking,
    agent::RuntimeSteps steps = {});

// The session profile id of a route selection, from the stores alone (what
// AgentSessionServices::resolve_route_key answers: a session lookup needs no
// model list and writes no catalog).
std::expected<std::string, std::string> resolve_session_route_key(
    const AppState& state, std::string_view profile_id,
    const std::optional<std::string>& supplier_id,
    const std::optional<std::string>& real_provider_override);

}  // namespace zazava::app
