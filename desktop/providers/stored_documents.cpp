#include "desktop/providers/stored_documents.h"

#include <fmt/format.h>

#include "common/text/unicode_text.h"
#include "desktop/providers/provider_ids.h"

namespace zazava::providers {
namespace {

// The list of `key` (object form) or position `index` (array form); none
// when absent; an error when the document has another shape.
std::expected<const boost::json::value*, std::string> store_member(const boost::json::value& doc,
                                                                   std::string_view key,
                                                                   std::size_t index) {
  if (const auto* object = doc.if_object()) return object->if_contains(key);
  if (const auto* array = doc.if_array()) return index < array->size() ? &(*array)[index] : nullptr;
  return std::unexpected(std::string("the document is neither an object nor an array"));
}

template <class Record, class Accept>
std::vector<Record> tolerant_list(const boost::json::value* list, std::string_view key,
                                  std::vector<std::string>& skipped, Accept accept) {
  std::vector<Record> kept;
  if (list == nullptr) return kept;
  if (!list->is_array()) {
    skipped.push_back(fmt::format("{}: not a list", key));
    return kept;
  }
  std::size_t index = 0;
  for (const auto& element : list->get_array()) {
    auto record = json::from_value<Record>(element);
    if (!record) {
      skipped.push_back(fmt::format("{}[{}]: {}", key, index, record.error()));
    } else if (auto refusal = accept(*record)) {
      skipped.push_back(fmt::format("{}[{}]: {}", key, index, *refusal));
    } else {
      kept.push_back(std::move(*record));
    }
    ++index;
  }
  return kept;
}

std::optional<std::string> unsafe_provider_id(const app_state::ProviderDefinition& provider) {
  std::string_view id = text::trim_white_space(provider.id);
  // The gateway's own id is dropped later by the store repair.
  if (id == kManagedGatewayProviderId || is_config_key_safe_id(id)) return std::nullopt;
  return fmt::format("provider id `{}` cannot be used in the agent's configuration", provider.id);
}

}  // namespace

std::expected<TolerantLoad<app_state::ProviderStore>, std::string> load_provider_store_tolerant(
    std::string_view text) {
  TolerantLoad<app_state::ProviderStore> load;
  if (auto whole = json::from_json<app_state::ProviderStore>(text)) {
    load.store = std::move(*whole);
    std::erase_if(load.store.providers, [&](const app_state::ProviderDefinition& provider) {
      auto refusal = unsafe_provider_id(provider);
      if (refusal) load.skipped.push_back(*refusal);
      return refusal.has_value();
    });
    return load;
  }
  auto doc = json::parse(text);
  if (!doc) return std::unexpected(doc.error());
  auto providers = store_member(*doc, "providers", 0);
  if (!providers) return std::unexpected(providers.error());
  load.store.providers = tolerant_list<app_state::ProviderDefinition>(
      *providers, "providers", load.skipped, unsafe_provider_id);
  if (auto active = store_member(*doc, "activeId", 1);
      active && *active && (*active)->is_string()) {
    load.store.active_id = std::string((*active)->get_string());
  }
  return load;
}

std::expected<TolerantLoad<app_state::SupplierStore>, std::string> load_supplier_store_tolerant(
    std::string_view text) {
  TolerantLoad<app_state::SupplierStore> load;
  if (auto whole = json::from_json<app_state::SupplierStore>(text)) {
    load.store = std::move(*whole);
    return load;
  }
  auto doc = json::parse(text);
  if (!doc) return std::unexpected(doc.error());
  auto suppliers = store_member(*doc, "suppliers", 0);
  if (!suppliers) return std::unexpected(suppliers.error());
  load.store.suppliers = tolerant_list<app_state::SupplierDefinition>(
      *suppliers, "suppliers", load.skipped,
      [](const app_state::SupplierDefinition&) { return std::optional<std::string>(); });
  return load;
}

}  // namespace zazava::providers
