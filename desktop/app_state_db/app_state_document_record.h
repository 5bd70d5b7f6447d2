#pragma once

// One app_documents row as a data package carries it: the document itself
// travels as a JSON value (the stored text parsed), not as a string.

#include <cstdint>
#include <string>
#include <tuple>

#include <boost/json/value.hpp>

#include "common/json/record.h"
#include "desktop/app_state_db/sorted_json_value.h"

namespace zazava::app_state {

struct AppStateDocumentRecord {
  std::string key;
  boost::json::value value_json;
  std::int64_t updated_at_ms = 0;

  bool operator==(const AppStateDocumentRecord&) const = default;
};

}  // namespace zazava::app_state

template <>
struct zazava::json::RecordTraits<zazava::app_state::AppStateDocumentRecord> {
  using R = zazava::app_state::AppStateDocumentRecord;
  static constexpr std::string_view name = "AppStateDocumentRecord";
  static constexpr auto fields = std::tuple{
      field("key", &R::key).required(),
      field<zazava::app_state::SortedJsonValue<boost::json::value>>("valueJson", &R::value_json)
          .required(),
      field("updatedAtMs", &R::updated_at_ms).required(),
  };
};
