#include "desktop/zelm_client/supplier_lookups.h"

#include <algorithm>

#include <fmt/format.h>

#include "common/text/unicode_text.h"
#include "common/url/whatwg_url.h"
#include "desktop/providers/supplier_presets.h"

namespace zazava::zelm_client {

std::optional<std::string> trim_optional_string(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  return text::trim_to_optional(std::string_view(*value));
}

std::optional<std::string> normalize_optional_lowercase(const std::optional<std::string>& value) {
  auto trimmed = trim_optional_string(value);
  if (!trimmed) return std::nullopt;
  return text::to_ascii_lower(*trimmed);
}

bool is_chat_completions_supplier(const app_state::SupplierDefinition& supplier) {
  return text::trim_white_space(supplier.wire_api) == kChatCompletionsWireApi;
}

const app_state::ZelmSupplierSidecarConfig* find_supplier_config(const app_state::ZelmStore& store,
                                                                 std::string_view supplier_id) {
  for (const auto& config : store.suppliers) {
    if (config.supplier_id == supplier_id) return &config;
  }
  return nullptr;
}

app_state::ZelmSupplierSidecarConfig* find_supplier_config(app_state::ZelmStore& store,
                                                           std::string_view supplier_id) {
  for (auto& config : store.suppliers) {
    if (config.supplier_id == supplier_id) return &config;
  }
  return nullptr;
}

const boost::json::object* find_zelm_provider_preset(
    const std::optional<std::string>& provider_type) {
  if (!provider_type) return nullptr;
  return providers::find_supplier_preset(std::string_view(*provider_type));
}

std::optional<std::string> zelm_subagent_preferred_model(
    const app_state::ZelmSupplierSidecarConfig& config) {
  if (auto own = trim_optional_string(config.subagent_preferred_model)) return own;
  const auto* preset = find_zelm_provider_preset(config.provider_type);
  if (preset == nullptr) return std::nullopt;
  const boost::json::value* member = preset->if_contains("subagentPreferredModel");
  if (member == nullptr) member = preset->if_contains("subagent_preferred_model");
  if (member == nullptr || !member->is_string()) return std::nullopt;
  return trim_optional_string(std::string(member->get_string()));
}

std::string effective_unsupported_multimodal_policy(
    const app_state::ZelmRuntimeConfig& runtime,
    const app_state::ZelmSupplierSidecarConfig& config) {
  const auto own = text::trim_white_space(config.unsupported_multimodal_policy);
  if (own == kPolicyFail || own == kPolicyStripWithNotice) return std::string(own);
  if (text::trim_white_space(runtime.unsupported_multimodal_policy) == kPolicyStripWithNotice) {
    return std::string(kPolicyStripWithNotice);
  }
  return std::string(kPolicyFail);
}

std::string normalize_multimodal_capability(const std::optional<std::string>& value) {
  auto trimmed = trim_optional_string(value);
  if (trimmed && text::to_ascii_lower(*trimmed) == kCapabilityMultimodal) {
    return std::string(kCapabilityMultimodal);
  }
  return std::string(kCapabilityTextOnly);
}

std::expected<std::optional<app_state::ZelmSupplierSidecarConfig>, std::string>
require_zelm_supplier_model(const app_state::ZelmStore& store,
                            const app_state::SupplierDefinition& supplier) {
  if (!store.runtime.enabled || !is_chat_completions_supplier(supplier)) {
    return std::optional<app_state::ZelmSupplierSidecarConfig>();
  }
  const auto* config = find_supplier_config(store, supplier.id);
  if (config == nullptr || !config->enabled) {
    return std::unexpected(fmt::format(
        "Zelm runtime is enabled for chat/completions supplier `{}` but no enabled Zelm supplier "
        "config exists. Configure this supplier in Zelm settings or disable Zelm.",
        supplier.name));
  }
  if (!trim_optional_string(config->provider_type)) {
    return std::unexpected(
        fmt::format("Zelm supplier `{}` is enabled but providerType is not configured. Configure "
                    "providerType in Zelm settings or disable Zelm.",
                    supplier.name));
  }
  return std::optional(*config);
}

std::vector<std::string> zelm_trusted_upstream_hosts(
    const app_state::ZelmStore& store,
    const std::vector<app_state::SupplierDefinition>& suppliers) {
  std::vector<std::string> hosts;
  for (const auto& supplier : suppliers) {
    auto config = require_zelm_supplier_model(store, supplier);
    if (!config || !*config) continue;
    auto url = url::parse_whatwg_url(text::trim_white_space(supplier.base_url));
    if (!url || !url->host) continue;
    std::string_view host = *url->host;
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
      host = host.substr(1, host.size() - 2);
    }
    if (host.empty() || host.find(',') != std::string_view::npos) continue;
    hosts.push_back(text::to_ascii_lower(host));
  }
  std::ranges::sort(hosts);
  hosts.erase(std::ranges::unique(hosts).begin(), hosts.end());
  return hosts;
}

std::optional<std::uint64_t> json_unsigned(const boost::json::value& value) {
  if (value.is_uint64()) return value.get_uint64();
  if (value.is_int64() && value.get_int64() >= 0) {
    return static_cast<std::uint64_t>(value.get_int64());
  }
  return std::nullopt;
}

std::optional<std::uint64_t> zelm_supplier_probe_status(
    const app_state::ZelmSupplierSidecarConfig& config) {
  const auto* probe = config.settings.if_contains("lastProbe");
  if (probe == nullptr || !probe->is_object()) return std::nullopt;
  const auto& object = probe->get_object();
  const auto* status = object.if_contains("status");
  if (status == nullptr || !status->is_string() || status->get_string() != "pass") {
    return std::nullopt;
  }
  const boost::json::value* time = object.if_contains("verifiedAtMs");
  if (time == nullptr) time = object.if_contains("verified_at_ms");
  if (time == nullptr) return std::nullopt;
  return json_unsigned(*time);
}

}  // namespace zazava::zelm_client
