#pragma once

// Repairs of stores as they are loaded at start-up, before any command sees
// them: managed account-gateway copies dropped, thread routes derived from
// workspace data, stale provider references pruned, and skill overrides
// de-duplicated. (The MCP servers are rebuilt by the codex set-up code:
// codex_setup::normalize_loaded_mcp_server_store.)

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/object.hpp>

#include "desktop/app_state_db/answer_records.h"
#include "desktop/app_state_db/mcp_server_store_record.h"
#include "desktop/app_state_db/provider_records.h"
#include "desktop/app_state_db/thread_store_records.h"
#include "desktop/providers/provider_state.h"

namespace zazava::app {

inline constexpr std::string_view kDefaultProfileId = "__default__";
inline constexpr std::string_view kAccountGatewayProviderLabel = "accountgateway";

using WorkspaceMap = providers::WorkspaceMap;

void remove_managed_gateway_suppliers(std::vector<app_state::SupplierDefinition>& suppliers);
bool is_not_managed_gateway_provider(const app_state::ProviderDefinition& provider);

std::vector<app_state::ThreadRoutingEntry> derive_thread_routes_from_workspaces(
    const WorkspaceMap& workspaces, const std::vector<app_state::ProviderDefinition>& providers);

// Clears references to providers that are no longer stored.
using providers::prune_stale_store_references;

// The selector key of a skill override: "path:..." or "name:...", or none.
std::optional<std::string> skill_override_entry(const std::optional<std::string>& path,
                                                const std::optional<std::string>& name);

// None when the record is to be dropped (blank workspace id).
std::optional<app_state::WorkspaceSkillSettings> normalize_workspace_skill_settings(
    app_state::WorkspaceSkillSettings settings);

}  // namespace zazava::app
