#pragma once

// The desktop pet's store (document pet_store), owned by the pets and skins
// subsystem; its JSON form and its default value are fixed here.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include <boost/json/value.hpp>

#include "common/json/record.h"
#include "desktop/app_state_db/sorted_json_value.h"

namespace zazava::app_state {

struct PetStore {
  bool adopted = false;
  std::string user_id = "desktop-pet";  // a missing userId reads as this
  std::optional<boost::json::value> snapshot;
  std::optional<boost::json::value> persisted_record;
  std::optional<std::string> last_error;
  std::optional<std::string> owner_id;
  std::optional<std::uint64_t> owner_expires_at;
  std::uint64_t queued_action_count = 0;
  std::uint64_t updated_at = 0;

  bool operator==(const PetStore&) const = default;
};

// What is stored when no older pet state can be read.
PetStore default_pet_store();

}  // namespace zazava::app_state

template <>
struct zazava::json::RecordTraits<zazava::app_state::PetStore> {
  using R = zazava::app_state::PetStore;
  using Value = std::optional<boost::json::value>;
  static constexpr std::string_view name = "PetStore";
  static constexpr auto fields = std::tuple{
      field("adopted", &R::adopted),
      field("userId", &R::user_id),
      field<zazava::app_state::SortedJsonValue<Value>>("snapshot", &R::snapshot),
      field<zazava::app_state::SortedJsonValue<Value>>("persistedRecord", &R::persisted_record),
      field("lastError", &R::last_error),
      field("ownerId", &R::owner_id),
      field("ownerExpiresAt", &R::owner_expires_at),
      field("queuedActionCount", &R::queued_action_count),
      field("updatedAt", &R::updated_at),
  };
};
