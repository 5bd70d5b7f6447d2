#pragma once
// The configuration overrides with which a session's model provider, reached
// through an upstream supplier, is handed to the agent.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/agent/runtime/config_args.h"
#include "desktop/agent/runtime/session_runtime.h"
#include "desktop/app_state_db/provider_records.h"
#include "desktop/settings/provider_profile.h"

namespace zazava::agent {

inline constexpr std::string_view kManagedGatewayProviderId =
    "managed-codex-account-gateway-provider";
inline constexpr std::string_view kManagedGatewaySupplierId = "managed-codex-account-gateway";

// 70 % of a context window (integer division, the product saturating), at
// least 1: the auto-compaction limit the agent is given.
std::int64_t auto_compact_token_limit(std::int64_t window);

// The context window known for a model id, if any.
std::optional<std::int64_t> known_model_context_window(std::string_view model);

// The environment variable through which the agent reads the bearer token of
// `provider_id` (named in the provider's `env_key`).
std::string provider_token_env_name(std::string_view provider_id);

// Blanks each of `env`'s variables in the environment of every command the
// agent runs, through the agent's own `shell_environment_policy.set` (one
// `-c shell_environment_policy.set.NAME=""` per variable). The agent itself
// keeps the values (it reads the supplier token through `env_key`); its shell
// tools, and the shell snapshots it writes under CODEX_HOME, get the blank.
// A `set` entry merges with whatever policy the user's config.toml has, where
// an `exclude` list would silently replace the user's own list, and `filters`
// beside the user's `exclude` makes the agent drop the whole policy. Names are
// those of provider_token_env_name (bare TOML keys).
void hide_launch_env_from_agent_tools(ConfigArgs& args,
                                      const std::map<std::string, std::string>& env);

// Appends the model defaults of one provider (model, effort, auth method,
// service tier, context window, auto-compaction limit, response storage,
// extra arguments).
void provider_model_config_overrides(ConfigArgs& args,
                                     const app_state::ProviderDefinition& provider);

// The launch profile of a provider served through a supplier, and the
// environment the agent needs with it (the supplier's token).
struct LaunchProfile {
  settings::ProviderProfile profile;
  std::map<std::string, std::string> env;
};
LaunchProfile apply_runtime_config_overrides(const app_state::ProviderDefinition& provider,
                                             const app_state::SupplierDefinition& supplier,
                                             std::string profile_id, std::string_view display_name);

// The supplier half of a provider's declaration to the agent (wire API, base
// URL, and the token through the environment variable named by `env_key`,
// which goes into `env`). `provider_key` is the provider's trimmed id.
void push_supplier_config_args(ConfigArgs& args, std::map<std::string, std::string>& env,
                               std::string_view provider_key,
                               const app_state::SupplierDefinition& supplier);

// The session runtime of the managed account gateway.
SessionRuntime build_managed_gateway_runtime(const app_state::SupplierDefinition& supplier);

}  // namespace zazava::agent
