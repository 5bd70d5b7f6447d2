#pragma once

#include "common/net/http_types.h"

#include <boost/json/value.hpp>

#include <cstdint>
#include <string_view>

namespace zelm::server {

// The management answers' envelope {success, data, error, meta}: members that
// are absent leave no key; written compactly.
//   success(payload) -> {"success":true,"data":payload}
//   error(message)   -> {"success":false,"error":"message"}
zazava::net::Response api_success(boost::json::value data,
                                  zazava::net::http::status status = zazava::net::http::status::ok);
zazava::net::Response api_error(zazava::net::http::status status, std::string_view message);

// Sets Content-Type "application/json" unless `response` already has one and
// writes the envelope as its body.
zazava::net::Response write_api_envelope(zazava::net::Response response,
                                         const boost::json::value& envelope);

// The page block of list answers.
struct Pagination {
  std::uint32_t page = 1;
  std::uint32_t limit = 1;  // at least 1
  std::uint64_t total = 0;

  std::uint32_t pages() const;
  boost::json::object to_json() const;
};

}  // namespace zelm::server
