#pragma once
// The checks every provider and supplier store passes before it is saved:
// texts trimmed, missing times filled, the first broken rule reported as one
// fixed sentence, records ordered by their lower-cased names. Stored copies
// of the account gateway's own records are dropped without an error.

#include <expected>
#include <string>
#include <vector>

#include "desktop/app_state_db/provider_records.h"

namespace zazava::providers {

// Cleans and checks `store`; default suppliers must be among `suppliers`.
// Besides the stored rules, an id must be usable as a segment of the agent's
// configuration key path (is_config_key_safe_id).
std::expected<app_state::ProviderStore, std::string> normalize_provider_store(
    app_state::ProviderStore store, const std::vector<app_state::SupplierDefinition>& suppliers);

std::expected<app_state::SupplierStore, std::string> normalize_supplier_store(
    app_state::SupplierStore store);

// Sorts stably by the full Unicode lower case of `name`, comparing bytes.
template <class Record>
void sort_by_lowercase_name(std::vector<Record>& records);

}  // namespace zazava::providers
