#include "zelm/server/api_envelope.h"

#include "common/json/writer.h"

#include <algorithm>
#include <cmath>

namespace zelm::server {

namespace net = zazava::net;

net::Response write_api_envelope(net::Response response, const boost::json::value& envelope) {
  if (response.message.find(net::http::field::content_type) == response.message.end()) {
    response.message.set(net::http::field::content_type, "application/json");
  }
  // Numbers as the management answers spell them: 0.0 and 12.5, never the
  // exponent form (0E0) that boost::json::serialize gives doubles.
  zazava::json::TextWriter writer;
  writer.any(envelope);
  response.message.body() = writer.take();
  return response;
}

net::Response api_success(boost::json::value data, net::http::status status) {
  boost::json::object envelope;
  envelope["success"] = true;
  envelope["data"] = std::move(data);
  return write_api_envelope(net::make_response(status), envelope);
}

net::Response api_error(net::http::status status, std::string_view message) {
  boost::json::object envelope;
  envelope["success"] = false;
  envelope["error"] = message;
  return write_api_envelope(net::make_response(status), envelope);
}

std::uint32_t Pagination::pages() const {
  const double value = std::ceil(static_cast<double>(total) /
                                 static_cast<double>(std::max<std::uint32_t>(limit, 1)));
  return static_cast<std::uint32_t>(std::clamp(value, 0.0, 4294967295.0));
}

boost::json::object Pagination::to_json() const {
  boost::json::object block;
  block["page"] = page;
  block["limit"] = limit;
  block["total"] = total;
  block["pages"] = pages();
  block["has_next"] = page < pages();
  block["has_prev"] = page >= 2;
  return block;
}

}  // namespace zelm::server
