#pragma once

// The front-end commands of the codex set-up: the update check, the install,
// the doctor, the default-path hint, the MCP server store and the global
// prompt settings, wired into the command bridge.

#include <boost/asio/any_io_executor.hpp>
#include <filesystem>
#include <functional>
#include <optional>

#include "desktop/app_state_db/app_state_db.h"
#include "desktop/bridge/command_registry.h"
#include "desktop/codex_setup/codex_environment.h"
#include "desktop/codex_setup/codex_setup.h"
#include "desktop/codex_setup/mcp_server_store.h"

namespace zazava::codex_setup {

// What the commands reach; every reference outlives the registry's use.
struct CodexSetupCommandTargets {
  CodexSetup& setup;
  McpServerStoreState& mcp_servers;
  const app_state::AppStatePool& app_state_db;
  // Runs SQLite and file work.
  boost::asio::any_io_executor blocking;
  // The program's resource folder, where a checkout of the agent's sources
  // may lie (prompt settings).
  std::optional<std::filesystem::path> resource_dir;
  std::function<CodexEnvironment()> environment = &CodexEnvironment::from_process;
};

void register_codex_setup_commands(bridge::CommandRegistry& registry,
                                   CodexSetupCommandTargets targets);

}  // namespace zazava::codex_setup
