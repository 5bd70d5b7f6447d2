#include "desktop/zelm_client/diagnostics.h"

#include "common/text/unicode_text.h"
#include "desktop/zelm_client/capability_resolution.h"
#include "desktop/zelm_client/sidecar_start.h"
#include "desktop/zelm_client/supplier_lookups.h"

namespace zazava::zelm_client {
namespace {

namespace asio = boost::asio;

struct StatusRow {
  std::string_view status;
  bool enabled;
  bool configured;
  std::optional<std::string_view> message;
};

StatusRow status_of(const app_state::SupplierDefinition& supplier,
                    const app_state::ZelmSupplierSidecarConfig* config, bool has_linked_provider) {
  if (!is_chat_completions_supplier(supplier)) {
    return {"direct", false, true, "Native Responses supplier; Zelm is not required."};
  }
  if (config == nullptr) {
    return {"needs_setup", false, false,
            "Chat Completions supplier needs an Zelm provider preset before Codex can use it "
            "safely."};
  }
  if (!config->enabled) {
    return {"disabled", false, false, "Zelm config exists but is disabled for this supplier."};
  }
  if (!trim_optional_string(config->provider_type)) {
    return {"needs_setup", true, false,
            "providerType is required; Zelm never guesses supplier semantics from URL."};
  }
  if (supplier.requires_dadeze_auth &&
      text::trim_white_space(supplier.experimental_bearer_token).empty()) {
    return {"error", true, true,
            "Supplier requires DadeZE-style auth but has no token configured."};
  }
  if (has_linked_provider) return {"configured", true, true, std::nullopt};
  return {"configured", true, true,
          "No provider currently points at this supplier; test uses a synthetic provider "
          "identity."};
}

void fill_capability(ZelmSupplierSummary& summary, const app_state::ZelmStore& store,
                     const app_state::ZelmSupplierSidecarConfig* config) {
  if (config == nullptr) {
    summary.capability = summary.declared_capability = summary.runtime_capability =
        std::string(kCapabilityTextOnly);
    summary.capability_source = "unknown_fail_closed";
    summary.input_modalities = {"text"};
    summary.reasoning = "none";
    summary.tool_calling = false;
    summary.streaming = true;
    summary.unsupported_multimodal_policy = store.runtime.unsupported_multimodal_policy;
    return;
  }
  const auto resolved = resolve_zelm_model_capability(
      store.runtime, *config, trim_optional_string(config->provider_type), summary.model);
  summary.capability = summary.runtime_capability = resolved.capability;
  summary.capability_source = resolved.source;
  summary.input_modalities = resolved.input_modalities;
  summary.reasoning = resolved.reasoning;
  summary.tool_calling = resolved.tool_calling;
  summary.streaming = resolved.streaming;
  summary.structured_output = resolved.structured_output;
  summary.supports_url_images = resolved.supports_url_images;
  summary.supports_base64_images = resolved.supports_base64_images;
  summary.context_window = resolved.context_window;
  summary.capability_warning = resolved.warning;
  summary.declared_capability = normalize_multimodal_capability(config->capability);
  summary.unsupported_multimodal_policy =
      effective_unsupported_multimodal_policy(store.runtime, *config);
}

void fill_verification(ZelmSupplierSummary& summary,
                       const app_state::ZelmSupplierSidecarConfig* config) {
  if (config == nullptr) return;
  summary.verified_at_ms = zelm_supplier_probe_status(*config);
  const auto* probe = config->settings.if_contains("lastProbe");
  if (probe == nullptr || !probe->is_object()) return;
  const auto& object = probe->get_object();
  const auto* status = object.if_contains("status");
  if (status != nullptr && status->is_string()) {
    summary.verified_status = std::string(status->get_string());
  }
  const bool passed = status != nullptr && status->is_string() && status->get_string() == "pass";
  if (!passed) return;
  if (const auto* capabilities = object.if_contains("capabilities");
      capabilities && capabilities->is_array()) {
    for (const auto& item : capabilities->get_array()) {
      if (item.is_string()) summary.verified_capabilities.emplace_back(item.get_string());
    }
  }
  if (const auto* live = object.if_contains("live"); live && live->is_bool()) {
    summary.verified_live = live->get_bool();
  }
}

}  // namespace

std::vector<ZelmSupplierSummary> build_zelm_supplier_summaries(
    const app_state::ZelmStore& store, const std::vector<app_state::ProviderDefinition>& providers,
    const std::vector<app_state::SupplierDefinition>& suppliers) {
  std::vector<ZelmSupplierSummary> summaries;
  summaries.reserve(suppliers.size());
  for (const auto& supplier : suppliers) {
    ZelmSupplierSummary summary;
    std::vector<const app_state::ProviderDefinition*> linked;
    for (const auto& provider : providers) {
      if (provider.default_supplier_id && *provider.default_supplier_id == supplier.id) {
        linked.push_back(&provider);
        summary.linked_provider_names.push_back(provider.name);
      }
    }
    summary.linked_provider_count = linked.size();
    const auto* config = find_supplier_config(store, supplier.id);
    const auto row = status_of(supplier, config, !linked.empty());
    summary.status = std::string(row.status);
    summary.enabled = row.enabled;
    summary.configured = row.configured;
    if (row.message) summary.message = std::string(*row.message);
    if (config != nullptr) summary.provider_type = trim_optional_string(config->provider_type);
    summary.model = config ? trim_optional_string(config->model) : std::nullopt;
    if (!summary.model && !linked.empty()) summary.model = trim_optional_string(linked[0]->model);
    fill_capability(summary, store, config);
    fill_verification(summary, config);
    if (config != nullptr)
      summary.subagent_preferred_model = zelm_subagent_preferred_model(*config);
    summary.has_token = !text::trim_white_space(supplier.experimental_bearer_token).empty();
    summary.supplier_id = supplier.id;
    summary.name = supplier.name;
    summary.wire_api = supplier.wire_api;
    summary.base_url = supplier.base_url;
    summaries.push_back(std::move(summary));
  }
  return summaries;
}

asio::awaitable<ZelmDiagnostics> get_zelm_diagnostics(const ZelmHost& host) {
  const auto store = host.store->copy();
  const auto providers = host.providers();
  const auto suppliers = host.suppliers();
  const std::string health_path = normalize_zelm_health_path(store.runtime.health_path);

  if (auto endpoint = recorded_endpoint(host, true)) {
    if (!co_await probe_zelm_health(host, *endpoint, health_path)) {
      host.runtime->with_state([](ZelmRuntimeState& state) {
        state.status.phase = kPhaseError;
        state.status.last_error = std::string(kDiagnosticsHealthFailure);
        state.registered_target_ids.clear();
        state.status.target_count = 0;
      });
    }
  }

  ZelmDiagnostics diagnostics;
  diagnostics.runtime = host.runtime->status_snapshot();
  diagnostics.runtime.enabled = store.runtime.enabled;
  if (host.paths.log_dir) diagnostics.log_dir = text::to_valid_utf8(host.paths.log_dir->string());
  diagnostics.suppliers = build_zelm_supplier_summaries(store, providers, suppliers);
  diagnostics.app_data_dir = text::to_valid_utf8(host.paths.data_dir.string());
  diagnostics.redaction_enabled = true;
  co_return diagnostics;
}

}  // namespace zazava::zelm_client
