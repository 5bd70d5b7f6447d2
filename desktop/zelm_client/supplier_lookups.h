#pragma once

// Small pure lookups on the Zelm store records shared by the sidecar
// supervisor, the target registration and the capability resolution.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/object.hpp>

#include "desktop/app_state_db/provider_records.h"
#include "desktop/app_state_db/zelm_store_record.h"

namespace zazava::zelm_client {

inline constexpr std::string_view kChatCompletionsWireApi = "chat/completions";
inline constexpr std::string_view kPolicyFail = "fail";
inline constexpr std::string_view kPolicyStripWithNotice = "strip_with_notice";
inline constexpr std::string_view kCapabilityMultimodal = "multimodal";
inline constexpr std::string_view kCapabilityTextOnly = "text_only";

// Trimmed of Unicode white space; absent when nothing is left.
std::optional<std::string> trim_optional_string(const std::optional<std::string>& value);

// Trimmed, A-Z lower-cased; absent when blank. The comparison form of
// provider types and model names.
std::optional<std::string> normalize_optional_lowercase(const std::optional<std::string>& value);

// The supplier speaks Chat Completions (its wireApi, trimmed, is exactly
// "chat/completions"), so the agent reaches it only through Zelm.
bool is_chat_completions_supplier(const app_state::SupplierDefinition& supplier);

// The first Zelm config of `supplier_id` (exact match), or null.
const app_state::ZelmSupplierSidecarConfig* find_supplier_config(const app_state::ZelmStore& store,
                                                                 std::string_view supplier_id);
app_state::ZelmSupplierSidecarConfig* find_supplier_config(app_state::ZelmStore& store,
                                                           std::string_view supplier_id);

// The built-in preset (the providers' supplier presets) whose "value"
// equals the normalised provider type.
const boost::json::object* find_zelm_provider_preset(
    const std::optional<std::string>& provider_type);

// The config's own sub-agent model, else its provider preset's.
std::optional<std::string> zelm_subagent_preferred_model(
    const app_state::ZelmSupplierSidecarConfig& config);

// "fail" or "strip_with_notice": the config's own policy when it is one of
// them, else the runtime's "strip_with_notice", else "fail".
std::string effective_unsupported_multimodal_policy(
    const app_state::ZelmRuntimeConfig& runtime,
    const app_state::ZelmSupplierSidecarConfig& config);

// "multimodal" when the text, trimmed, is that word in any ASCII case;
// otherwise (also absent) "text_only".
std::string normalize_multimodal_capability(const std::optional<std::string>& value);

// The time of the config's last passed supplier test: lastProbe.status is
// "pass" and verifiedAtMs (or, only when that key is missing,
// verified_at_ms) is a non-negative whole number.
std::optional<std::uint64_t> zelm_supplier_probe_status(
    const app_state::ZelmSupplierSidecarConfig& config);

// The supplier's Zelm config when the supplier needs Zelm: none when the
// runtime is disabled or the supplier speaks Responses; a copy of its first
// config when that is enabled and has a provider type; otherwise the error
// that tells the user what to configure.
std::expected<std::optional<app_state::ZelmSupplierSidecarConfig>, std::string>
require_zelm_supplier_model(const app_state::ZelmStore& store,
                            const app_state::SupplierDefinition& supplier);

// The hosts the sidecar may reach on loopback or the local network: those
// of the suppliers the user routes through Zelm (each one that
// require_zelm_supplier_model gives a config for), as the sidecar reads a
// base URL's host (WHATWG form, IPv6 without brackets). Sorted, without
// repeats. A host holding a "," is left out: the list is comma-separated.
std::vector<std::string> zelm_trusted_upstream_hosts(
    const app_state::ZelmStore& store, const std::vector<app_state::SupplierDefinition>& suppliers);

// A non-negative JSON integer written without fraction or exponent.
std::optional<std::uint64_t> json_unsigned(const boost::json::value& value);

}  // namespace zazava::zelm_client
