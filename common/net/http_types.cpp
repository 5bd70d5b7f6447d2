#include "common/net/http_types.h"

namespace zazava::net {

Response make_response(http::status status, std::string body, std::string_view content_type) {
  Response response;
  response.message.result(status);
  response.message.version(11);
  if (!content_type.empty()) response.message.set(http::field::content_type, content_type);
  response.message.body() = std::move(body);
  return response;
}

Response make_text_response(http::status status, std::string body) {
  return make_response(status, std::move(body), "text/plain; charset=utf-8");
}

Response make_json_response(http::status status, std::string json_text) {
  return make_response(status, std::move(json_text), "application/json");
}

Rejection reject(Response response) {
  return Rejection{std::move(response)};
}

}  // namespace zazava::net
