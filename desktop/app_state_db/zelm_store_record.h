#pragma once

// The Zelm sidecar's settings (document zelm_store), owned by the Zelm
// runtime profiles; the JSON form is fixed here. A supplier's Zelm settings
// are held as their JSON object until the Zelm profile code gives them a
// record of their own.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <boost/json/object.hpp>

#include "common/json/record.h"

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

struct ZelmStore {
  ZelmRuntimeConfig runtime;
  std::vector<boost::json::object> suppliers;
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
struct zazava::json::RecordTraits<zazava::app_state::ZelmStore> {
  using R = zazava::app_state::ZelmStore;
  static constexpr std::string_view name = "ZelmStore";
  static constexpr auto fields =
      std::tuple{field("runtime", &R::runtime), field("suppliers", &R::suppliers),
                 field("updatedAt", &R::updated_at)};
};
