#pragma once
// The models handed to a generated model catalog, the capability records
// that fill them (defaults of a catalog and per-model overrides, from the
// Zelm runtime profile when a session goes through it), and the choice of a
// session's model among them.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/agent/runtime/session_runtime.h"
#include "desktop/app_state_db/provider_records.h"

namespace zazava::providers {

// One model as the catalog writer receives it.
struct ProviderCatalogModel {
  std::string id;
  std::optional<std::int64_t> context_window;  // only a value above 0 counts
  std::optional<std::vector<std::string>> input_modalities;
  std::optional<bool> shell_command;
  std::optional<bool> apply_patch_freeform;

  bool operator==(const ProviderCatalogModel&) const = default;
};

// Capabilities of a catalog's models (defaults) or of one model (override).
struct CatalogModelCapabilities {
  std::optional<std::int64_t> context_window;
  std::vector<std::string> input_modalities{"text"};
  bool shell_command = false;
  bool apply_patch_freeform = false;
  bool supports_url_images = false;
  bool supports_base64_images = false;
};

// Per-model capabilities keyed by the trimmed, ASCII-lower-cased model id.
using ModelCapabilityMap = std::map<std::string, CatalogModelCapabilities, std::less<>>;

// What the Zelm runtime profile preparation hands to the catalog injection
// for a session routed through the Zelm sidecar.
struct ManagedCatalogContext {
  CatalogModelCapabilities defaults;
  std::vector<std::string> model_ids;
  std::optional<app_state::SupplierDefinition> supplier;
  ModelCapabilityMap model_capabilities;
};

// The key of a model id in a ModelCapabilityMap.
std::string catalog_model_key(std::string_view id);

// Trimmed, lower-cased "text" and "image" only, no repeats, "text" first.
std::vector<std::string> normalize_input_modalities(const std::vector<std::string>& modalities);

// Fills what each model leaves unset from its override, if any.
std::vector<ProviderCatalogModel> apply_catalog_model_overrides(
    std::vector<ProviderCatalogModel> models, const ModelCapabilityMap& capabilities);
// One model per non-blank id (trimmed), with its override's capabilities.
std::vector<ProviderCatalogModel> catalog_models_from_ids(const std::vector<std::string>& ids,
                                                          const ModelCapabilityMap& capabilities);

// The requested model as typed when listed (ASCII case ignored) or when
// there are no candidates; else the first candidate; none without both.
std::optional<std::string> resolve_catalog_model_id(
    const std::optional<std::string>& requested, const std::vector<ProviderCatalogModel>& models);

// The chosen model first (the list's own entry when listed), then every
// other model once (ids compared without ASCII case).
std::vector<ProviderCatalogModel> order_catalog_models(
    std::string_view model_id, const std::vector<ProviderCatalogModel>& models);

// Sets the runtime's and its profile's model and the "model" argument.
void set_runtime_model(agent::SessionRuntime& runtime, const std::string& model_id);

// Removes every configuration override whose trimmed key is
// "model_catalog_json".
void drop_catalog_config_override(agent::SessionRuntime& runtime);

}  // namespace zazava::providers
