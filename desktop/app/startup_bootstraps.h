#pragma once

// The start-up bootstraps the setup hook runs, in its order. Those of
// subsystems that are not built yet are their least form: they log that
// they ran and return, and the subsystem's own code fills them in.

#include <expected>
#include <string>
#include <vector>

#include "desktop/platform/shell_integration.h"

namespace zazava::app {

struct AppState;

// Voice warm-up, Explorer (file manager) menu.
void warm_up_native_voice();
std::expected<void, std::string> sync_explorer_context_menu(bool enabled);

std::expected<void, std::string> bootstrap_builtin_skills(AppState& state);
std::expected<void, std::string> bootstrap_mobile_core(AppState& state);
std::expected<void, std::string> bootstrap_browser_mcp(AppState& state);
// Registers the intake of configuration-import links with the deep-link
// facility and hands it the links the program was started with.
std::expected<void, std::string> bootstrap_config_import(AppState& state,
                                                         platform::DeepLinks& deep_links);
// Reports whether the hidden browser MCP host window exists.
void bootstrap_browser_host(const std::vector<std::string>& window_labels);

void bootstrap_murrel(AppState& state);
void supervise_mobile_gateway(AppState& state);
void bootstrap_account_gateway(AppState& state);
std::expected<void, std::string> bootstrap_dynamic_island(AppState& state);
void bootstrap_symphony(AppState& state);
void bootstrap_terminal(AppState& state);
std::expected<void, std::string> setup_tray(AppState& state);

}  // namespace zazava::app
