#include "desktop/zelm_client/target_calls.h"

// g++ 12 misreads the frame of long coroutines as a new/delete mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <fmt/format.h>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "common/json/writer.h"
#include "common/log/secret_redaction.h"

namespace zazava::zelm_client {
namespace {

namespace asio = boost::asio;

constexpr std::string_view kValidateRoute = "/zazava/admin/targets/validate";

std::string compact(const boost::json::value& value) {
  json::TextWriter writer;
  writer.any(value);
  return writer.take();
}

}  // namespace

std::expected<boost::json::value, std::string> sidecar_json_answer(unsigned status,
                                                                   std::string_view body,
                                                                   std::string_view parse_message) {
  boost::system::error_code ec;
  auto value = boost::json::parse(boost::json::string_view(body.data(), body.size()), ec);
  if (ec) {
    return std::unexpected(fmt::format(fmt::runtime(parse_message), ec.message()));
  }
  if (is_success(status)) return value;
  if (value.is_object()) {
    if (const auto* error = value.get_object().if_contains("error"); error && error->is_object()) {
      if (const auto* message = error->get_object().if_contains("message");
          message && message->is_string()) {
        return std::unexpected(log::redact_log_text(message->get_string()));
      }
    }
  }
  return std::unexpected(
      log::redact_log_text(fmt::format("HTTP {}: {}", status_with_reason(status), compact(value))));
}

asio::awaitable<std::expected<boost::json::value, std::string>> validate_zelm_target(
    const ZelmHost& host, const ZelmSidecarEndpoint& endpoint, const boost::json::value& target,
    const boost::json::value& request) {
  net::HttpClientRequest call;
  call.method = "POST";
  call.url = std::string(without_trailing_slashes(endpoint.base_url)) + std::string(kValidateRoute);
  call.body = boost::json::serialize(boost::json::object{{"target", target}, {"request", request}});
  call.total_timeout = host.timings.admin_call;
  call.connect_timeout = host.timings.admin_call;
  auto answer = co_await send_admin_request(host, endpoint, std::move(call));
  if (!answer) {
    co_return std::unexpected(
        fmt::format("failed to validate Zelm request: {}", answer.error().text));
  }
  co_return sidecar_json_answer(answer->status, answer->body,
                                "failed to parse Zelm validation response: {}");
}

asio::awaitable<std::expected<boost::json::value, std::string>> call_zelm_target_responses(
    const ZelmHost& host, const ZelmTargetRegistration& registration,
    const boost::json::value& request) {
  net::HttpClientRequest call;
  call.method = "POST";
  call.url = fmt::format("{}/{}/v1/responses", registration.base_url, registration.target_id);
  call.body = boost::json::serialize(request);
  call.total_timeout = host.timings.target_call;
  call.connect_timeout = host.timings.target_call;
  auto answer = co_await send_bearer_request(host, registration.bearer_token, std::move(call));
  if (!answer) {
    co_return std::unexpected(
        fmt::format("failed to call Zelm response endpoint: {}", answer.error()));
  }
  co_return sidecar_json_answer(answer->status, answer->body,
                                "failed to parse Zelm response body: {}");
}

}  // namespace zazava::zelm_client
