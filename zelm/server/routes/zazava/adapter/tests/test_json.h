#pragma once

#include "zelm/server/routes/zazava/adapter/json_util.h"

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

#include <string>
#include <string_view>

namespace zelm::target_route::testing {

inline boost::json::value J(std::string_view text) {
  return boost::json::parse(text);
}

// The value written compact with sorted keys, for comparisons with literals.
inline std::string S(const boost::json::value& value) {
  return sorted_json(value);
}

}  // namespace zelm::target_route::testing
