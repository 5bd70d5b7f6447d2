#pragma once
// The `config` member of "thread/start" and "thread/resume", built from the
// session runtime and copies of the state's MCP server and skill stores.

#include <optional>
#include <string>
#include <string_view>

#include <boost/json/object.hpp>

#include "desktop/agent/runtime/session_runtime.h"
#include "desktop/agent/threads/thread_app_state.h"

namespace zazava::agent {

std::optional<boost::json::object> thread_config_for(ThreadAppState& state,
                                                     const SessionRuntime& runtime,
                                                     bool apply_runtime, std::string workspace_id,
                                                     std::optional<std::string> thread_id);

// "features.unified_exec" on: threads with remote environments run their
// commands through the exec servers.
void enable_remote_unified_exec(boost::json::object& config, std::string_view action,
                                std::string_view workspace_id,
                                std::optional<std::string_view> thread_id);

}  // namespace zazava::agent
