#pragma once
// What one `codex app-server` session is started with for one route, and the
// fingerprint that decides whether a live session must be started again.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "desktop/app_state_db/provider_records.h"
#include "desktop/settings/provider_profile.h"

namespace zazava::agent {

struct SessionRuntime {
  // "__default__", a settings launch profile's id, or "managed::P::S".
  std::string route_key;
  settings::ProviderProfile profile;
  // Variables added to the agent's environment. Secrets the agent needs (a
  // supplier's bearer token, named by the provider's `env_key`) travel here,
  // never on the command line where other users could read them.
  std::map<std::string, std::string> launch_env;
  std::vector<app_state::ProviderExtraArg> extra_args;
  std::optional<std::string> provider_id;
  std::optional<std::string> supplier_id;
  std::optional<std::string> real_provider_override;
  std::optional<std::string> zelm_child_model;
  std::optional<std::string> model;
  std::optional<std::string> service_tier;
  std::optional<std::string> model_reasoning_effort;
  std::optional<std::string> preferred_auth_method;
  std::optional<std::uint64_t> model_context_window;
  // Configuration overrides the runtime carries beside its launch
  // arguments (key, value), in order; keys compare after trimming. Not part
  // of the fingerprint: each one also stands in the launch arguments.
  std::vector<std::pair<std::string, std::string>> config_overrides;
  bool zelm_routed = false;
  bool disable_response_storage = false;
};

// Changes a caller makes to a runtime while its route is prepared: right
// after the route is resolved (before the Zelm sidecar may rewrite it), and
// just before the model catalog is chosen, so that the catalog is made for
// the model the runtime ends up with.
struct RuntimeSteps {
  std::function<void(SessionRuntime&)> after_resolution;
  std::function<void(SessionRuntime&)> before_catalog;

  // Both in order, for a preparation that has nothing in between.
  void apply_all(SessionRuntime& runtime) const {
    if (after_resolution) after_resolution(runtime);
    if (before_catalog) before_catalog(runtime);
  }
};

// The user's own defaults from the agent's config.toml.
struct CodexConfigDefaults {
  std::string model_provider = "dadeze";
  std::optional<std::string> model;
  std::optional<std::string> model_reasoning_effort;
};

// The built-in launch profile of the plain codex runtime ("__default__").
settings::ProviderProfile default_codex_profile();

// The agent's data folder: CODEX_HOME, else $HOME/.codex.
std::optional<std::filesystem::path> resolve_codex_home();

// A top-level string-like value of a TOML text, read line by line without a
// full parse (keys inside tables are never read).
std::optional<std::string> read_config_toml_value(std::string_view text, std::string_view key);

// Reads config.toml in `codex_home`; missing or unreadable gives defaults.
CodexConfigDefaults read_codex_config_defaults(
    const std::optional<std::filesystem::path>& codex_home);

// Fills the model fields of the plain default route from the user's defaults.
void apply_codex_config_defaults(SessionRuntime& runtime, const CodexConfigDefaults& defaults);

// The feature override every session gets.
void codex_feature_flags(SessionRuntime& runtime);

// Makes a non-blank explicit model the runtime's model.
void apply_session_model_override(SessionRuntime& runtime, std::string_view model);

// SipHash-1-3 (zero keys) over the runtime's launch-relevant fields, 16
// lower-case hex digits. Reads the model catalog file the runtime names.
std::string compute_runtime_fingerprint(const SessionRuntime& runtime,
                                        std::string_view leading_key);

// The 64-bit SipHash-1-3 with both keys zero.
std::uint64_t siphash13(std::string_view bytes);

}  // namespace zazava::agent
