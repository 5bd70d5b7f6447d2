#include "common/json/record.h"
#include "desktop/app_state_db/pet_store_record.h"
#include "desktop/app_state_db/provider_records.h"
#include "desktop/app_state_db/thread_list_cache_records.h"

namespace zazava::app_state {

std::string supplier_store_to_json(const SupplierStore& store) {
  return json::to_json(store);
}

std::string thread_list_cache_store_to_json(const ThreadListCacheStore& store) {
  return json::to_json(store);
}

PetStore default_pet_store() {
  PetStore store;
  store.user_id = "desktop-pet";
  return store;
}

}  // namespace zazava::app_state
