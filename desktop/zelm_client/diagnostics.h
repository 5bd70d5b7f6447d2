#pragma once

// One picture of the Zelm feature for the front end: the sidecar's status
// (after a live health check of a sidecar believed running) and, per
// supplier, whether the agent reaches it directly or through Zelm, with
// which capability, when a supplier test last verified it and which
// providers point at it. Secrets never enter it (a token shows as hasToken).

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "common/json/record.h"
#include "desktop/app_state_db/provider_records.h"
#include "desktop/app_state_db/zelm_store_record.h"
#include "desktop/zelm_client/runtime_state.h"
#include "desktop/zelm_client/zelm_host.h"

namespace zazava::zelm_client {

inline constexpr std::string_view kDiagnosticsHealthFailure =
    "Zelm sidecar health check failed during diagnostics";

struct ZelmSupplierSummary {
  std::string supplier_id;
  std::string name;
  std::string wire_api;
  std::string status;
  bool enabled = false;
  bool configured = false;
  std::optional<std::string> provider_type;
  std::optional<std::string> model;
  std::optional<std::string> subagent_preferred_model;
  std::string capability;
  std::string declared_capability;
  std::string runtime_capability;
  std::string capability_source;
  std::vector<std::string> input_modalities;
  bool tool_calling = false;
  bool streaming = true;
  std::string reasoning;
  bool structured_output = false;
  bool supports_url_images = false;
  bool supports_base64_images = false;
  std::optional<std::int64_t> context_window;
  std::string unsupported_multimodal_policy;
  std::optional<std::uint64_t> verified_at_ms;
  std::optional<std::string> verified_status;
  std::vector<std::string> verified_capabilities;
  bool verified_live = false;
  std::optional<std::string> capability_warning;
  bool has_token = false;
  std::string base_url;
  std::uint64_t linked_provider_count = 0;
  std::vector<std::string> linked_provider_names;
  std::optional<std::string> message;
};

struct ZelmDiagnostics {
  ZelmRuntimeStatus runtime;
  std::vector<ZelmSupplierSummary> suppliers;
  std::string app_data_dir;
  std::optional<std::string> log_dir;
  bool redaction_enabled = true;
};

// One summary per supplier, in supplier order. Pure.
std::vector<ZelmSupplierSummary> build_zelm_supplier_summaries(
    const app_state::ZelmStore& store, const std::vector<app_state::ProviderDefinition>& providers,
    const std::vector<app_state::SupplierDefinition>& suppliers);

// Never fails; a sidecar believed running that fails its health check is
// recorded as "error" first.
boost::asio::awaitable<ZelmDiagnostics> get_zelm_diagnostics(const ZelmHost& host);

}  // namespace zazava::zelm_client

template <>
struct zazava::json::RecordTraits<zazava::zelm_client::ZelmSupplierSummary> {
  using R = zazava::zelm_client::ZelmSupplierSummary;
  static constexpr std::string_view name = "ZelmSupplierSummary";
  static constexpr auto fields = std::tuple{
      field("supplierId", &R::supplier_id),
      field("name", &R::name),
      field("wireApi", &R::wire_api),
      field("status", &R::status),
      field("enabled", &R::enabled),
      field("configured", &R::configured),
      field("providerType", &R::provider_type),
      field("model", &R::model),
      field("subagentPreferredModel", &R::subagent_preferred_model),
      field("capability", &R::capability),
      field("declaredCapability", &R::declared_capability),
      field("runtimeCapability", &R::runtime_capability),
      field("capabilitySource", &R::capability_source),
      field("inputModalities", &R::input_modalities),
      field("toolCalling", &R::tool_calling),
      field("streaming", &R::streaming),
      field("reasoning", &R::reasoning),
      field("structuredOutput", &R::structured_output),
      field("supportsUrlImages", &R::supports_url_images),
      field("supportsBase64Images", &R::supports_base64_images),
      field("contextWindow", &R::context_window),
      field("unsupportedMultimodalPolicy", &R::unsupported_multimodal_policy),
      field("verifiedAtMs", &R::verified_at_ms),
      field("verifiedStatus", &R::verified_status),
      field("verifiedCapabilities", &R::verified_capabilities),
      field("verifiedLive", &R::verified_live),
      field("capabilityWarning", &R::capability_warning),
      field("hasToken", &R::has_token),
      field("baseUrl", &R::base_url),
      field("linkedProviderCount", &R::linked_provider_count),
      field("linkedProviderNames", &R::linked_provider_names),
      field("message", &R::message),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::zelm_client::ZelmDiagnostics> {
  using R = zazava::zelm_client::ZelmDiagnostics;
  static constexpr std::string_view name = "ZelmDiagnostics";
  static constexpr auto fields = std::tuple{
      field("runtime", &R::runtime),
      field("suppliers", &R::suppliers),
      field("appDataDir", &R::app_data_dir),
      field("logDir", &R::log_dir),
      field("redactionEnabled", &R::redaction_enabled),
  };
};
