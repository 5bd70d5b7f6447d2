#pragma once

// The bodies of the helper roles, run after the role was recognised and its
// owner watchdog started. The brokers and MCP servers are built by their own
// subsystems; until they land, these check their arguments and fail with a
// text saying the role is not available, so that a caller sees a clear
// failure (exit 101) rather than a desktop window.

#include <span>
#include <string>

#include "desktop/app/process_roles.h"

namespace zazava::app {

// The self-update facility's helper entry: not this role until the update
// facility exists.
RoleOutcome run_update_helper_entry(std::span<const std::string> args);

RoleOutcome run_workspace_session_broker_body(std::span<const std::string> args);
RoleOutcome run_terminal_broker_body(std::span<const std::string> args);
RoleOutcome run_devtools_mcp_proxy_body(std::span<const std::string> args);
RoleOutcome run_browser_mcp_server_body(std::span<const std::string> args);

}  // namespace zazava::app
