#pragma once

// The Zelm sidecar's settings (document zelm_store), owned by the Zelm
// runtime profiles; the JSON form is fixed here. Nothing is validated or
// trimmed on reading or writing: the code that uses a field normalises it.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <boost/json/object.hpp>

#include "common/json/record.h"
#include "desktop/app_state_db/sorted_json_value.h"

namespace zazava::app_state {

struct ZelmRuntimeConfig {
  bool enabled = false;
  bool auto_start = false;
  std::string binary_mode = "bundled";
  std::optional<std::string> custom_binary_path;
  std::optional<std::string> development_repo_path;
  std::string unsupported_multimodal_policy = "fail";
  std::optional<std::uint64_t> idle_timeout_ms;
  std::string health_path = "/zazava/admin/health";

  bool operator==(const ZelmRuntimeConfig&) const = default;
};

// The Zelm settings of one supplier. `settings` is free-form; it is written
// with its members (at every depth) in ascending byte order of their names.
// Entries read elsewhere: "lastProbe" (the last supplier test) and the
// capability entries ("defaultModelCapability", "modelCapabilities",
// "capabilityOverride", "capabilitySource").
struct ZelmSupplierSidecarConfig {
  std::string supplier_id;
  std::optional<std::string> provider_type;
  bool enabled = false;
  std::optional<std::string> model;
  std::optional<std::string> subagent_preferred_model;
  std::optional<std::string> capability;
  std::string unsupported_multimodal_policy = "fail";
  std::vector<std::string> models;
  boost::json::object settings;

  bool operator==(const ZelmSupplierSidecarConfig&) const = default;
};

struct ZelmStore {
  ZelmRuntimeConfig runtime;
  std::vector<ZelmSupplierSidecarConfig> suppliers;
  std::uint64_t updated_at = 0;

  bool operator==(const ZelmStore&) const = default;
};

inline ZelmRuntimeConfig default_zelm_runtime_config() {
  return {};
}

}  // namespace zazava::app_state

template <>
struct zazava::json::RecordTraits<zazava::app_state::ZelmRuntimeConfig> {
  using R = zazava::app_state::ZelmRuntimeConfig;
  static constexpr std::string_view name = "ZelmRuntimeConfig";
  static constexpr auto fields = std::tuple{
      field("enabled", &R::enabled),
      field("autoStart", &R::auto_start),
      field("binaryMode", &R::binary_mode),
      field("customBinaryPath", &R::custom_binary_path),
      field("developmentRepoPath", &R::development_repo_path),
      field("unsupportedMultimodalPolicy", &R::unsupported_multimodal_policy),
      field("idleTimeoutMs", &R::idle_timeout_ms),
      field("healthPath", &R::health_path),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::ZelmSupplierSidecarConfig> {
  using R = zazava::app_state::ZelmSupplierSidecarConfig;
  static constexpr std::string_view name = "ZelmSupplierSidecarConfig";
  static constexpr auto fields = std::tuple{
      field("supplierId", &R::supplier_id).required(),
      field("providerType", &R::provider_type),
      field("enabled", &R::enabled),
      field("model", &R::model),
      field("subagentPreferredModel", &R::subagent_preferred_model),
      field("capability", &R::capability),
      field("unsupportedMultimodalPolicy", &R::unsupported_multimodal_policy),
      field("models", &R::models),
      field<zazava::app_state::SortedJsonValue<boost::json::object>>("settings", &R::settings),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::ZelmStore> {
  using R = zazava::app_state::ZelmStore;
  static constexpr std::string_view name = "ZelmStore";
  static constexpr auto fields =
      std::tuple{field("runtime", &R::runtime), field("suppliers", &R::suppliers),
                 field("updatedAt", &R::updated_at)};
};
