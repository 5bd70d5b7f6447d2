#include "desktop/app/startup_provider_documents.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "desktop/providers/stored_documents.h"

namespace zazava::app {
namespace {

template <class Store, class Load>
DocumentReader<Store> tolerant_store_reader(const app_state::AppStatePool& pool,
                                            std::string_view key, Load load) {
  return [pool, key = std::string(key),
          load](std::string_view text) -> std::expected<Store, std::string> {
    auto loaded = load(text);
    if (!loaded) return std::unexpected(loaded.error());
    if (!loaded->skipped.empty()) {
      keep_unreadable_document(
          pool, key, text, fmt::format("records left out: {}", fmt::join(loaded->skipped, "; ")));
    }
    return std::move(loaded->store);
  };
}

}  // namespace

DocumentReader<app_state::ProviderStore> provider_store_document_reader(
    const app_state::AppStatePool& pool) {
  return tolerant_store_reader<app_state::ProviderStore>(pool, "provider_store",
                                                         providers::load_provider_store_tolerant);
}

DocumentReader<app_state::SupplierStore> supplier_store_document_reader(
    const app_state::AppStatePool& pool) {
  return tolerant_store_reader<app_state::SupplierStore>(pool, "supplier_store",
                                                         providers::load_supplier_store_tolerant);
}

}  // namespace zazava::app
