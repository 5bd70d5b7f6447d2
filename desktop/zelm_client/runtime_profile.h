#pragma once

// Routing an agent session through the sidecar. The agent speaks only the
// Responses API; a route whose supplier speaks Chat Completions is prepared
// before the agent starts: the sidecar is started or reused, the supplier is
// registered as a target, and the route's launch profile is rewritten so the
// agent's model provider points at the target's Responses route with the
// target's own token (handed over in the agent's environment, named by the
// provider's env_key, never on its command line), and web search off.

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "desktop/agent/runtime/session_runtime.h"
#include "desktop/app_state_db/provider_records.h"
#include "desktop/providers/catalog_models.h"
#include "desktop/zelm_client/capability_resolution.h"
#include "desktop/zelm_client/zelm_host.h"

namespace zazava::zelm_client {

// The model catalog of a rewritten route is built from the context: the
// target as a Chat Completions supplier on the sidecar (never stored), its
// models and their capabilities.
struct ZelmRuntimeProfileRewrite {
  std::optional<providers::ManagedCatalogContext> managed_catalog_context;
  bool zelm_managed = false;
};

inline constexpr std::string_view kChatProfileMigrationError =
    "chat/completions runtime profiles must be migrated to ProviderStore/SupplierStore and "
    "configured in Zelm before starting a Codex session. Codex app-server is only allowed to "
    "receive Responses providers.";

// Changes `route` only when the answer carries a context.
boost::asio::awaitable<std::expected<ZelmRuntimeProfileRewrite, std::string>>
prepare_zelm_runtime_profile(const ZelmHost& host, agent::SessionRuntime& route,
                             const std::vector<app_state::ProviderDefinition>& provider_list,
                             const std::vector<app_state::SupplierDefinition>& suppliers);

// A "-c" pair whose key ends in ".wire_api" and whose value is
// "chat/completions" (the profile hands the agent a Chat Completions
// provider): the migration error.
std::optional<std::string> chat_profile_problem(const std::vector<std::string>& config_args);

// Drops every "-c" pair whose key is exactly "web_search", then appends
// web_search = "disabled".
void disable_web_search(std::vector<std::string>& config_args);

providers::CatalogModelCapabilities catalog_model_capability(
    const ZelmResolvedCapability& resolved);

}  // namespace zazava::zelm_client
