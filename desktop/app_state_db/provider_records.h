#pragma once

// Stored forms of the provider and supplier stores (documents provider_store
// and supplier_store) and of the thread routes answered to the front end.
// The records belong to the providers subsystem; their JSON form is fixed
// here, one field table per record (reading and writing alike).

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "common/json/record.h"

namespace zazava::app_state {

// One upstream supplier (endpoint and credentials).
struct SupplierDefinition {
  std::string id;
  std::string name;
  std::string base_url;
  std::string wire_api;
  bool requires_dadeze_auth = false;
  std::string experimental_bearer_token;
  std::uint64_t created_at = 0;
  std::uint64_t updated_at = 0;

  bool operator==(const SupplierDefinition&) const = default;
};

struct SupplierStore {
  std::vector<SupplierDefinition> suppliers;

  bool operator==(const SupplierStore&) const = default;
};

struct ProviderExtraArg {
  std::string key;
  std::string value;

  bool operator==(const ProviderExtraArg&) const = default;
};

// One model provider.
struct ProviderDefinition {
  std::string id;
  std::string name;
  std::optional<std::string> description;
  std::optional<std::string> launcher_name;
  std::optional<std::string> default_supplier_id;
  std::optional<std::string> model;
  std::optional<std::int64_t> model_context_window;
  std::optional<std::string> model_reasoning_effort;
  std::optional<std::string> preferred_auth_method;
  std::optional<std::string> service_tier;
  bool disable_response_storage = false;
  std::vector<ProviderExtraArg> extra_args;
  std::uint64_t created_at = 0;

  bool operator==(const ProviderDefinition&) const = default;
};

struct ProviderStore {
  std::vector<ProviderDefinition> providers;
  std::optional<std::string> active_id;

  bool operator==(const ProviderStore&) const = default;
};

struct ThreadProfilePreference {
  std::string thread_id;
  std::string profile_id;

  bool operator==(const ThreadProfilePreference&) const = default;
};

// A thread's route, from the route columns of workspace_threads.
struct ThreadRoutingEntry {
  std::string thread_id;
  std::string workspace_id;
  std::string provider_id;
  std::string supplier_id;
  std::optional<std::string> session_profile_id;
  std::optional<std::string> model_id;
  std::optional<std::string> reasoning_effort;
  std::optional<std::string> service_tier;
  std::optional<std::string> real_provider_override;
  std::uint64_t updated_at = 0;

  bool operator==(const ThreadRoutingEntry&) const = default;
};

struct ThreadRoutingStore {
  std::vector<ThreadRoutingEntry> routes;

  bool operator==(const ThreadRoutingStore&) const = default;
};

// The whole supplier_store document as compact JSON text (the supplier
// commands answer with the same text).
std::string supplier_store_to_json(const SupplierStore& store);

}  // namespace zazava::app_state

template <>
struct zazava::json::RecordTraits<zazava::app_state::SupplierDefinition> {
  using R = zazava::app_state::SupplierDefinition;
  static constexpr std::string_view name = "SupplierDefinition";
  static constexpr auto fields = std::tuple{
      field("id", &R::id).required(),
      field("name", &R::name).required(),
      field("baseUrl", &R::base_url).required(),
      field("wireApi", &R::wire_api).required(),
      field("requiresDadezeAuth", &R::requires_dadeze_auth).required(),
      field("experimentalBearerToken", &R::experimental_bearer_token),
      field("createdAt", &R::created_at).required(),
      field("updatedAt", &R::updated_at).required(),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::SupplierStore> {
  using R = zazava::app_state::SupplierStore;
  static constexpr std::string_view name = "SupplierStore";
  static constexpr auto fields = std::tuple{field("suppliers", &R::suppliers)};
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::ProviderExtraArg> {
  using R = zazava::app_state::ProviderExtraArg;
  static constexpr std::string_view name = "ProviderExtraArg";
  static constexpr auto fields =
      std::tuple{field("key", &R::key).required(), field("value", &R::value).required()};
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::ProviderDefinition> {
  using R = zazava::app_state::ProviderDefinition;
  static constexpr std::string_view name = "ProviderDefinition";
  static constexpr auto fields = std::tuple{
      field("id", &R::id).required(),
      field("name", &R::name).required(),
      field("description", &R::description),
      field("launcherName", &R::launcher_name),
      field("defaultSupplierId", &R::default_supplier_id),
      field("model", &R::model),
      field("modelContextWindow", &R::model_context_window),
      field("modelReasoningEffort", &R::model_reasoning_effort),
      field("preferredAuthMethod", &R::preferred_auth_method),
      field("serviceTier", &R::service_tier),
      field("disableResponseStorage", &R::disable_response_storage),
      field("extraArgs", &R::extra_args),
      field("createdAt", &R::created_at).required(),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::ProviderStore> {
  using R = zazava::app_state::ProviderStore;
  static constexpr std::string_view name = "ProviderStore";
  static constexpr auto fields =
      std::tuple{field("providers", &R::providers), field("activeId", &R::active_id)};
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::ThreadProfilePreference> {
  using R = zazava::app_state::ThreadProfilePreference;
  static constexpr std::string_view name = "ThreadProfilePreference";
  static constexpr auto fields = std::tuple{field("threadId", &R::thread_id).required(),
                                            field("profileId", &R::profile_id).required()};
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::ThreadRoutingEntry> {
  using R = zazava::app_state::ThreadRoutingEntry;
  static constexpr std::string_view name = "ThreadRoutingEntry";
  static constexpr auto fields = std::tuple{
      field("threadId", &R::thread_id).required(),
      field("workspaceId", &R::workspace_id).required(),
      field("providerId", &R::provider_id).required(),
      field("supplierId", &R::supplier_id).required(),
      field("sessionProfileId", &R::session_profile_id),
      field("modelId", &R::model_id),
      field("reasoningEffort", &R::reasoning_effort),
      field("serviceTier", &R::service_tier),
      field("realProviderOverride", &R::real_provider_override),
      field("updatedAt", &R::updated_at).required(),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::ThreadRoutingStore> {
  using R = zazava::app_state::ThreadRoutingStore;
  static constexpr std::string_view name = "ThreadRoutingStore";
  static constexpr auto fields = std::tuple{field("routes", &R::routes)};
};
