#pragma once
// Reading the stored provider and supplier documents: the older combined
// provider file form, and a tolerant load for start-up in which one bad
// record costs that record only (the strict readers refuse the document).

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json/record.h"
#include "desktop/app_state_db/provider_records.h"

namespace zazava::providers {

// A provider of the older provider-store.json that carries its endpoint.
struct ProviderPayloadDefinition {
  std::string id;
  std::string name;
  std::optional<std::string> default_supplier_id;
  std::string base_url;
  std::string wire_api;
  bool requires_dadeze_auth = false;
  std::string experimental_bearer_token;
  std::uint64_t created_at = 0;

  bool operator==(const ProviderPayloadDefinition&) const = default;
};

struct ProviderStorePayload {
  std::vector<ProviderPayloadDefinition> providers;
  std::optional<std::string> active_id;
};

// What a tolerant load kept, and why it left records out.
template <class Store>
struct TolerantLoad {
  Store store;
  std::vector<std::string> skipped;  // one reason per record left out
};

// The whole document when it reads; otherwise, when the text is still one
// JSON object or array of the store's form, every record that reads on its
// own (a provider must also have an id the agent's configuration can take).
// Fails only when the text is no such JSON at all.
std::expected<TolerantLoad<app_state::ProviderStore>, std::string> load_provider_store_tolerant(
    std::string_view text);
std::expected<TolerantLoad<app_state::SupplierStore>, std::string> load_supplier_store_tolerant(
    std::string_view text);

}  // namespace zazava::providers

template <>
struct zazava::json::RecordTraits<zazava::providers::ProviderPayloadDefinition> {
  using R = zazava::providers::ProviderPayloadDefinition;
  static constexpr std::string_view name = "ProviderPayloadDefinition";
  static constexpr auto fields =
      std::tuple{field("id", &R::id).required(),
                 field("name", &R::name).required(),
                 field("defaultSupplierId", &R::default_supplier_id),
                 field("baseUrl", &R::base_url),
                 field("wireApi", &R::wire_api),
                 field("requiresDadezeAuth", &R::requires_dadeze_auth),
                 field("experimentalBearerToken", &R::experimental_bearer_token),
                 field("createdAt", &R::created_at)};
};

template <>
struct zazava::json::RecordTraits<zazava::providers::ProviderStorePayload> {
  using R = zazava::providers::ProviderStorePayload;
  static constexpr std::string_view name = "ProviderStorePayload";
  static constexpr auto fields =
      std::tuple{field("providers", &R::providers), field("activeId", &R::active_id)};
};
