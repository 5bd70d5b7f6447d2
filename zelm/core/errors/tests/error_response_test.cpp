#include "zelm/core/errors/error_response.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

namespace zelm {
namespace {

using P = ProviderError;
using G = GatewayError;

struct KindCase {
  GatewayError error;
  unsigned status;
  std::string_view code;
  std::string_view canonical;
  bool retryable;
  unsigned dadeze_status;
  std::string_view type;
  std::string_view dadeze_code;
};

GatewayError provider(ProviderError error) {
  return GatewayError(std::move(error));
}

const KindCase kGatewayKinds[] = {
    {G::Config{"c"}, 500, "CONFIG_ERROR", "CONFIGURATION", false, 500, "server_error",
     "internal_error"},
    {G::Storage{"s"}, 503, "STORAGE_ERROR", "INTERNAL", false, 503, "server_error",
     "service_unavailable"},
    {G::HttpClient{{"h"}}, 502, "HTTP_CLIENT_ERROR", "INTERNAL", false, 502, "server_error",
     "network_error"},
    {G::Serialization{"s"}, 400, "SERIALIZATION_ERROR", "INTERNAL", false, 400,
     "invalid_request_error", "invalid_request"},
    {G::Io{{std::make_error_code(std::errc::io_error), ""}}, 500, "IO_ERROR", "INTERNAL", false,
     500, "server_error", "internal_error"},
    {G::Auth{"a"}, 401, "AUTH_ERROR", "AUTHENTICATION", false, 401, "authentication_error",
     "authentication_error"},
    {G::RateLimit{"r"}, 429, "RATE_LIMIT_EXCEEDED", "RATE_LIMITED", true, 429, "rate_limit_error",
     "rate_limit_exceeded"},
    {G::Validation{"v"}, 400, "VALIDATION_ERROR", "INVALID_REQUEST", false, 400,
     "invalid_request_error", "invalid_request"},
    {G::Timeout{"t"}, 408, "TIMEOUT", "TIMEOUT", true, 408, "server_error", "timeout"},
    {G::NotFound{"n"}, 404, "NOT_FOUND", "NOT_FOUND", false, 404, "invalid_request_error",
     "not_found"},
    {G::Conflict{"c"}, 409, "CONFLICT", "CONFLICT", false, 409, "invalid_request_error",
     "conflict"},
    {G::BadRequest{"b"}, 400, "BAD_REQUEST", "INVALID_REQUEST", false, 400, "invalid_request_error",
     "invalid_request"},
    {G::Internal{"i"}, 500, "INTERNAL_ERROR", "INTERNAL", false, 500, "server_error",
     "internal_error"},
    {G::Unavailable{"u"}, 503, "SERVICE_UNAVAILABLE", "UNAVAILABLE", true, 503, "server_error",
     "service_unavailable"},
    {G::Network{"n"}, 502, "NETWORK_ERROR", "NETWORK", true, 502, "server_error", "network_error"},
    {G::Forbidden{"f"}, 403, "FORBIDDEN", "AUTHORIZATION", false, 403, "permission_error",
     "permission_denied"},
    {G::NotImplemented{"n"}, 501, "NOT_IMPLEMENTED", "NOT_IMPLEMENTED", false, 501,
     "invalid_request_error", "not_implemented"},
    // The Provider kind, by the wrapped error's kind.
    {provider(P::Authentication{"p", "m"}), 401, "PROVIDER_AUTH_ERROR", "AUTHENTICATION", false,
     401, "authentication_error", "authentication_error"},
    {provider(P::RateLimit{"p", "m"}), 429, "PROVIDER_RATE_LIMIT", "RATE_LIMITED", true, 429,
     "rate_limit_error", "rate_limit_exceeded"},
    {provider(P::QuotaExceeded{"p", "m"}), 402, "PROVIDER_QUOTA_EXCEEDED", "QUOTA_EXCEEDED", false,
     402, "insufficient_quota", "insufficient_quota"},
    {provider(P::ModelNotFound{"p", "m"}), 404, "MODEL_NOT_FOUND", "NOT_FOUND", false, 404,
     "invalid_request_error", "model_not_found"},
    {provider(P::InvalidRequest{"p", "m"}), 400, "INVALID_REQUEST", "INVALID_REQUEST", false, 400,
     "invalid_request_error", "invalid_request"},
    {provider(P::Network{"p", "m"}), 502, "PROVIDER_NETWORK_ERROR", "NETWORK", true, 502,
     "server_error", "provider_network_error"},
    {provider(P::ProviderUnavailable{"p", "m"}), 503, "PROVIDER_UNAVAILABLE", "UNAVAILABLE", true,
     503, "server_error", "provider_unavailable"},
    {provider(P::NotSupported{"p", "f"}), 501, "PROVIDER_NOT_IMPLEMENTED", "NOT_IMPLEMENTED", false,
     501, "invalid_request_error", "not_supported"},
    {provider(P::NotImplemented{"p", "f"}), 501, "PROVIDER_NOT_IMPLEMENTED", "NOT_IMPLEMENTED",
     false, 501, "invalid_request_error", "not_supported"},
    {provider(P::Configuration{"p", "m"}), 500, "PROVIDER_INTERNAL_ERROR", "CONFIGURATION", false,
     500, "server_error", "internal_error"},
    {provider(P::Serialization{"p", "m"}), 500, "PROVIDER_INTERNAL_ERROR", "PARSING", false, 500,
     "server_error", "internal_error"},
    {provider(P::Timeout{"p", "m"}), 504, "PROVIDER_TIMEOUT", "TIMEOUT", true, 504, "server_error",
     "timeout"},
    {provider(P::ContextLengthExceeded{"p", 1, 2}), 400, "PROVIDER_REQUEST_ERROR",
     "INVALID_REQUEST", false, 400, "invalid_request_error", "context_length_exceeded"},
    {provider(P::ContentFiltered{"p", "r", std::nullopt, std::nullopt}), 400,
     "PROVIDER_REQUEST_ERROR", "INVALID_REQUEST", false, 400, "invalid_request_error",
     "content_filter"},
    {provider(P::ContentFiltered{"p", "r", std::nullopt, true}), 400, "PROVIDER_REQUEST_ERROR",
     "INVALID_REQUEST", true, 400, "invalid_request_error", "content_filter"},
    {provider(P::TokenLimitExceeded{"p", "m"}), 400, "PROVIDER_REQUEST_ERROR", "INVALID_REQUEST",
     false, 400, "invalid_request_error", "token_limit_exceeded"},
    {provider(P::FeatureDisabled{"p", "f"}), 501, "PROVIDER_NOT_IMPLEMENTED", "INVALID_REQUEST",
     false, 501, "invalid_request_error", "not_supported"},
    {provider(P::DeploymentError{"p", "d", "m"}), 404, "DEPLOYMENT_NOT_FOUND", "NOT_FOUND", true,
     404, "invalid_request_error", "deployment_not_found"},
    {provider(P::ResponseParsing{"p", "m"}), 502, "PROVIDER_RESPONSE_ERROR", "PARSING", false, 502,
     "server_error", "provider_response_error"},
    {provider(P::RoutingError{"p", {}, "m"}), 503, "PROVIDER_ROUTING_ERROR", "UNAVAILABLE", false,
     503, "server_error", "provider_routing_error"},
    {provider(P::TransformationError{"p", "a", "b", "m"}), 500, "PROVIDER_INTERNAL_ERROR",
     "PARSING", false, 500, "server_error", "internal_error"},
    {provider(P::Cancelled{"p", "op", std::nullopt}), 499, "PROVIDER_CANCELLED", "INVALID_REQUEST",
     false, 400, "server_error", "cancelled"},
    {provider(P::Streaming{"p", "sse", std::nullopt, std::nullopt, "m"}), 502,
     "PROVIDER_RESPONSE_ERROR", "INTERNAL", true, 502, "server_error", "provider_response_error"},
    {provider(P::Other{"p", "m"}), 502, "PROVIDER_ERROR", "INTERNAL", false, 502, "server_error",
     "provider_error"},
    // ApiError, by the upstream status.
    {provider(P::ApiError{"p", 400, "m"}), 400, "PROVIDER_API_ERROR", "INVALID_REQUEST", false, 400,
     "invalid_request_error", "invalid_request"},
    {provider(P::ApiError{"p", 401, "m"}), 401, "PROVIDER_API_ERROR", "AUTHENTICATION", false, 401,
     "authentication_error", "authentication_error"},
    {provider(P::ApiError{"p", 403, "m"}), 403, "PROVIDER_API_ERROR", "AUTHORIZATION", false, 403,
     "permission_error", "permission_denied"},
    {provider(P::ApiError{"p", 404, "m"}), 404, "PROVIDER_API_ERROR", "NOT_FOUND", false, 404,
     "invalid_request_error", "not_found"},
    {provider(P::ApiError{"p", 408, "m"}), 408, "PROVIDER_API_ERROR", "TIMEOUT", false, 408,
     "server_error", "timeout"},
    {provider(P::ApiError{"p", 409, "m"}), 409, "PROVIDER_API_ERROR", "CONFLICT", false, 409,
     "invalid_request_error", "conflict"},
    {provider(P::ApiError{"p", 422, "m"}), 422, "PROVIDER_API_ERROR", "INVALID_REQUEST", false, 422,
     "server_error", "provider_api_error"},
    {provider(P::ApiError{"p", 429, "m"}), 429, "PROVIDER_API_ERROR", "RATE_LIMITED", true, 429,
     "rate_limit_error", "rate_limit_exceeded"},
    {provider(P::ApiError{"p", 503, "m"}), 503, "PROVIDER_API_ERROR", "UNAVAILABLE", true, 503,
     "server_error", "provider_api_error"},
    {provider(P::ApiError{"p", 504, "m"}), 504, "PROVIDER_API_ERROR", "TIMEOUT", true, 504,
     "server_error", "provider_api_error"},
    {provider(P::ApiError{"p", 200, "m"}), 200, "PROVIDER_API_ERROR", "INTERNAL", false, 200,
     "server_error", "provider_api_error"},
    {provider(P::ApiError{"p", 1000, "m"}), 502, "PROVIDER_API_ERROR", "INTERNAL", false, 502,
     "server_error", "provider_api_error"},
    {provider(P::ApiError{"p", 99, "m"}), 502, "PROVIDER_API_ERROR", "INTERNAL", false, 502,
     "server_error", "provider_api_error"},
    {provider(P::ApiError{"p", 0, "m"}), 502, "PROVIDER_API_ERROR", "INTERNAL", false, 502,
     "server_error", "provider_api_error"},
};

TEST(ErrorResponseTest, EveryKindAnswersWithItsStatusAndCodesInBothBodies) {
  for (const auto& c : kGatewayKinds) {
    SCOPED_TRACE(debug_string(c.error));
    const HttpResponse own = gateway_error_response(c.error, 1'700'000'000);
    EXPECT_EQ(own.result_int(), c.status);
    EXPECT_EQ(own[boost::beast::http::field::content_type], "application/json");
    const auto own_body = boost::json::parse(own.body()).at("error");
    EXPECT_EQ(own_body.at("code").as_string(), c.code);
    EXPECT_EQ(own_body.at("canonical_code").as_string(), c.canonical);
    EXPECT_EQ(own_body.at("retryable").as_bool(), c.retryable);
    EXPECT_EQ(own_body.at("timestamp").as_int64(), 1'700'000'000);
    EXPECT_TRUE(own_body.at("request_id").is_null());

    const HttpResponse dadeze = gateway_error_to_dadeze_error(c.error);
    EXPECT_EQ(dadeze.result_int(), c.dadeze_status);
    EXPECT_EQ(dadeze[boost::beast::http::field::content_type], "application/json");
    const auto dadeze_body = boost::json::parse(dadeze.body()).at("error");
    EXPECT_EQ(dadeze_body.at("type").as_string(), c.type);
    EXPECT_EQ(dadeze_body.at("code").as_string(), c.dadeze_code);
    EXPECT_TRUE(dadeze_body.at("param").is_null());
    EXPECT_EQ(dadeze_body.at("message"), own_body.at("message"));
  }
}

TEST(ErrorResponseTest, BodiesAreCompactWithTheirMembersInOrder) {
  EXPECT_EQ(gateway_error_response(G::Timeout{"slow \"x\""}, 42).body(),
            R"({"error":{"code":"TIMEOUT","canonical_code":"TIMEOUT","retryable":true,)"
            R"("message":"Timeout error: slow \"x\"","timestamp":42,"request_id":null}})");
  EXPECT_EQ(gateway_error_to_dadeze_error(G::NotFound{""}).body(),
            R"({"error":{"message":"Not found: ","type":"invalid_request_error","param":null,)"
            R"("code":"not_found"}})");
  const HttpResponse invalid = invalid_request_response("model is required");
  EXPECT_EQ(invalid.result_int(), 400u);
  EXPECT_EQ(invalid.body(),
            R"({"error":{"message":"model is required","type":"invalid_request_error",)"
            R"("param":null,"code":"invalid_request"}})");
}

TEST(ErrorResponseTest, ProviderMessagesCarryNoGatewayPrefix) {
  const GatewayError error = provider(P::ApiError{"dadeze_like", 503, "overloaded"});
  const auto own = boost::json::parse(gateway_error_response(error).body());
  EXPECT_EQ(own.at("error").at("message").as_string(),
            "API error for dadeze_like (status 503): overloaded");
  const auto dadeze = boost::json::parse(gateway_error_to_dadeze_error(error).body());
  EXPECT_EQ(dadeze.at("error").at("message").as_string(),
            "API error for dadeze_like (status 503): overloaded");
}

TEST(ErrorResponseTest, InternalStorageAndIoDetailsStayOutOfTheBody) {
  const std::pair<GatewayError, std::string_view> cases[] = {
      {G::Internal{"mutex poisoned in /srv/zelm/state.rs"},
       "Internal server error: see the gateway log for details"},
      {G::Storage{"SQLITE_BUSY on /home/u/.local/share/zelm.db"},
       "Storage error: see the gateway log for details"},
      {G::Io{{std::make_error_code(std::errc::permission_denied), "open /etc/zelm/key"}},
       "IO error: see the gateway log for details"},
  };
  for (const auto& [error, message] : cases) {
    const auto own = boost::json::parse(gateway_error_response(error).body());
    EXPECT_EQ(own.at("error").at("message").as_string(), message);
    const auto dadeze = boost::json::parse(gateway_error_to_dadeze_error(error).body());
    EXPECT_EQ(dadeze.at("error").at("message").as_string(), message);
    // The display text, which the log gets, keeps the detail.
    EXPECT_NE(to_string(error).find('/'), std::string::npos);
  }
}

TEST(ErrorResponseTest, RateLimitHeadersFollowTheKindAndTheForm) {
  namespace http = boost::beast::http;
  const auto headers = [](const HttpResponse& response) {
    std::vector<std::string> out;
    for (const auto name :
         {"Retry-After", "X-RateLimit-Limit-Requests", "X-RateLimit-Limit-Tokens"}) {
      const auto it = response.find(name);
      out.push_back(it == response.end() ? "-" : std::string(it->value()));
    }
    return out;
  };
  using V = std::vector<std::string>;
  const GatewayError all = G::RateLimit{"m", 0, 60, 1000};
  EXPECT_EQ(headers(gateway_error_response(all)), (V{"0", "60", "1000"}));
  EXPECT_EQ(headers(gateway_error_to_dadeze_error(all)), (V{"0", "60", "1000"}));
  const GatewayError tokens_only = G::RateLimit{"m", std::nullopt, std::nullopt, 5};
  EXPECT_EQ(headers(gateway_error_response(tokens_only)), (V{"-", "-", "5"}));
  EXPECT_EQ(headers(gateway_error_response(G::RateLimit{"m"})), (V{"-", "-", "-"}));

  const GatewayError upstream = provider(P::RateLimit{"p", "m", 30, 60, 1000, std::nullopt});
  EXPECT_EQ(headers(gateway_error_response(upstream)), (V{"-", "-", "-"}));
  EXPECT_EQ(headers(gateway_error_to_dadeze_error(upstream)), (V{"30", "-", "-"}));
  const GatewayError api_429 = provider(P::ApiError{"p", 429, "m"});
  EXPECT_EQ(headers(gateway_error_response(api_429)), (V{"-", "-", "-"}));
  EXPECT_EQ(headers(gateway_error_to_dadeze_error(api_429)), (V{"-", "-", "-"}));
}

TEST(ErrorResponseTest, WritingTheDadeZEBodyKeepsTheCallersContentType) {
  HttpResponse builder;
  builder.result(418);
  builder.set(boost::beast::http::field::content_type, "application/problem+json");
  const HttpResponse response = write_dadeze_error_body(
      std::move(builder), DadeZEErrorDetail{"m", "t", std::string("model"), std::nullopt});
  EXPECT_EQ(response.result_int(), 418u);
  EXPECT_EQ(response[boost::beast::http::field::content_type], "application/problem+json");
  EXPECT_EQ(response.body(), R"({"error":{"message":"m","type":"t","param":"model","code":null}})");
}

TEST(ErrorResponseTest, TimestampIsTheCurrentTimeInWholeSeconds) {
  const auto before = static_cast<std::int64_t>(std::time(nullptr));
  const auto body = boost::json::parse(gateway_error_response(G::Conflict{"c"}).body());
  const auto& stamp = body.at("error").at("timestamp");
  ASSERT_TRUE(stamp.is_int64());
  EXPECT_GE(stamp.as_int64(), before);
  EXPECT_LE(stamp.as_int64(), before + 5);
}

}  // namespace
}  // namespace zelm
