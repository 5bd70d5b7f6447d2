#pragma once

// A supplier registered with the running sidecar as one target: the record
// (upstream endpoint and credentials, models and what each can do), an id
// derived from its content, and a bearer token of its own that the agent
// presents on the target's route. The token is made at the first
// registration of an id with the current sidecar and reused afterwards.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/json/object.hpp>

#include "desktop/app_state_db/provider_records.h"
#include "desktop/app_state_db/zelm_store_record.h"
#include "desktop/zelm_client/capability_resolution.h"
#include "desktop/zelm_client/sidecar_http.h"
#include "desktop/zelm_client/zelm_host.h"

namespace zazava::zelm_client {

struct ZelmTargetRegistration {
  ZelmResolvedCapability capability;
  std::string target_id;
  // What the agent presents on the target's route.
  std::string bearer_token;
  // The sidecar's base URL followed by "/zazava"; the target's route is
  // "<base_url>/<target_id>/v1".
  std::string base_url;
  std::vector<std::string> models;
  // The registered target as it was posted.
  boost::json::object body;
  // Model key (trimmed id, ASCII lower-cased) -> its capability.
  std::map<std::string, ZelmResolvedCapability> model_capabilities;
};

// ASCII letters, digits, "-" and "_" kept; any other character becomes
// one "-"; the empty text gives "unknown".
std::string sanitize_zelm_id_segment(std::string_view text);

// The config's model list when it has one, else the effective model (when
// any); then the sub-agent model when no entry equals it.
std::vector<std::string> build_zelm_target_models(
    const app_state::ProviderDefinition& provider,
    const app_state::ZelmSupplierSidecarConfig& config);

// The config's model, trimmed, else the provider's.
std::optional<std::string> zelm_effective_model(const app_state::ProviderDefinition& provider,
                                                const app_state::ZelmSupplierSidecarConfig& config);

std::map<std::string, ZelmResolvedCapability> build_zelm_model_capability_map(
    const std::vector<std::string>& models, const app_state::ZelmRuntimeConfig& runtime,
    const app_state::ZelmSupplierSidecarConfig& config, const std::string& provider_type);

// "supplier-<id>__provider-<id>__<16 hex digits of FNV-1a over the
// target's settings>".
std::string zelm_target_id(const app_state::ProviderDefinition& provider,
                           const app_state::SupplierDefinition& supplier,
                           const app_state::ZelmRuntimeConfig& runtime,
                           const app_state::ZelmSupplierSidecarConfig& config,
                           std::string_view provider_type, const std::vector<std::string>& models,
                           const ZelmResolvedCapability& capability);

// The seven members of one modelCapabilities entry.
boost::json::object zelm_model_capability_json(const ZelmResolvedCapability& capability);

boost::asio::awaitable<std::expected<ZelmTargetRegistration, std::string>> register_zelm_target(
    const ZelmHost& host, const ZelmSidecarEndpoint& endpoint,
    const app_state::ZelmRuntimeConfig& runtime, const app_state::ProviderDefinition& provider,
    const app_state::SupplierDefinition& supplier,
    const app_state::ZelmSupplierSidecarConfig& config);

}  // namespace zazava::zelm_client
