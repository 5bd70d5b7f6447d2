#pragma once
// Records of the provider, supplier and launch-profile stores, as far as
// agent sessions use them. The provider store's own commands extend these.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "common/json/record.h"
#include "desktop/settings/provider_profile.h"

namespace zazava::providers {

using settings::ProviderProfile;

// One free-form configuration override of a provider.
struct ProviderExtraArg {
  std::string key;
  std::string value;
};

// A model provider of the provider store.
struct ProviderDefinition {
  std::string id;
  std::string name;
  std::optional<std::string> description;
  std::optional<std::string> launcher_name;
  std::optional<std::string> model;
  std::optional<std::int64_t> model_context_window;
  std::optional<std::string> model_reasoning_effort;
  std::optional<std::string> preferred_auth_method;
  std::optional<std::string> service_tier;
  bool disable_response_storage = false;
  std::vector<ProviderExtraArg> extra_args;
  std::optional<std::string> default_supplier_id;
  std::uint64_t created_at = 0;
};

// An upstream supplier endpoint of the supplier store.
struct SupplierDefinition {
  std::string id;
  std::string base_url;
  std::string wire_api;
  bool requires_dadeze_auth = false;
  std::string experimental_bearer_token;
  std::uint64_t created_at = 0;
  std::uint64_t updated_at = 0;
};

// The built-in default launch profile.
ProviderProfile default_codex_profile();

}  // namespace zazava::providers

template <>
struct zazava::json::RecordTraits<zazava::providers::ProviderExtraArg> {
  using R = zazava::providers::ProviderExtraArg;
  static constexpr std::string_view name = "ProviderExtraArg";
  static constexpr auto fields = std::tuple{field("key", &R::key), field("value", &R::value)};
};

template <>
struct zazava::json::RecordTraits<zazava::providers::ProviderDefinition> {
  using R = zazava::providers::ProviderDefinition;
  static constexpr std::string_view name = "ProviderDefinition";
  static constexpr auto fields =
      std::tuple{field("id", &R::id).required(),
                 field("name", &R::name),
                 field("description", &R::description),
                 field("launcherName", &R::launcher_name),
                 field("model", &R::model),
                 field("modelContextWindow", &R::model_context_window),
                 field("modelReasoningEffort", &R::model_reasoning_effort),
                 field("preferredAuthMethod", &R::preferred_auth_method),
                 field("serviceTier", &R::service_tier),
                 field("disableResponseStorage", &R::disable_response_storage),
                 field("extraArgs", &R::extra_args),
                 field("defaultSupplierId", &R::default_supplier_id),
                 field("createdAt", &R::created_at)};
};

template <>
struct zazava::json::RecordTraits<zazava::providers::SupplierDefinition> {
  using R = zazava::providers::SupplierDefinition;
  static constexpr std::string_view name = "SupplierDefinition";
  static constexpr auto fields =
      std::tuple{field("id", &R::id).required(),
                 field("baseUrl", &R::base_url),
                 field("wireApi", &R::wire_api),
                 field("requiresDadezeAuth", &R::requires_dadeze_auth),
                 field("experimentalBearerToken", &R::experimental_bearer_token),
                 field("createdAt", &R::created_at),
                 field("updatedAt", &R::updated_at)};
};
