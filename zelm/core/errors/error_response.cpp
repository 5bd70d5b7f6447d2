#include "zelm/core/errors/error_response.h"

#include <ctime>

#include <boost/beast/http/field.hpp>

#include "common/log/log.h"

namespace zelm {
namespace {

namespace http = boost::beast::http;
using E = GatewayError;
using P = ProviderError;
using C = CanonicalErrorCode;

constexpr std::string_view kLogTarget = "varrow::utils::error";

bool retryable(C code) {
  return code == C::RateLimited || code == C::Timeout || code == C::Unavailable ||
         code == C::Network;
}

GatewayErrorClass plain(unsigned status, std::string_view code, C canonical) {
  return {status, code, canonical, retryable(canonical)};
}

// An upstream status outside the three-digit range cannot be answered as is.
unsigned answerable_status(std::uint16_t upstream) {
  return upstream >= 100 && upstream <= 999 ? upstream : 502;
}

C api_error_canonical(std::uint16_t status) {
  switch (status) {
    case 401:
      return C::Authentication;
    case 403:
      return C::Authorization;
    case 404:
      return C::NotFound;
    case 408:
    case 504:
      return C::Timeout;
    case 409:
      return C::Conflict;
    case 429:
      return C::RateLimited;
    default:
      break;
  }
  if (status >= 400 && status <= 499) return C::InvalidRequest;
  if (status >= 500 && status <= 599) return C::Unavailable;
  return C::Internal;
}

GatewayErrorClass classify_provider(const ProviderError& error) {
  const auto& kind = error.kind();
  if (const auto* api = std::get_if<P::ApiError>(&kind)) {
    return {answerable_status(api->status), "PROVIDER_API_ERROR", api_error_canonical(api->status),
            api->status == 429 || (api->status >= 500 && api->status <= 599)};
  }
  if (const auto* filtered = std::get_if<P::ContentFiltered>(&kind)) {
    return {400, "PROVIDER_REQUEST_ERROR", C::InvalidRequest,
            filtered->potentially_retryable.value_or(false)};
  }
  // In declaration order of ProviderError's kinds; ApiError and
  // ContentFiltered are answered above.
  static constexpr GatewayErrorClass kTable[] = {
      {401, "PROVIDER_AUTH_ERROR", C::Authentication, false},
      {429, "PROVIDER_RATE_LIMIT", C::RateLimited, true},
      {402, "PROVIDER_QUOTA_EXCEEDED", C::QuotaExceeded, false},
      {404, "MODEL_NOT_FOUND", C::NotFound, false},
      {400, "INVALID_REQUEST", C::InvalidRequest, false},
      {502, "PROVIDER_NETWORK_ERROR", C::Network, true},
      {503, "PROVIDER_UNAVAILABLE", C::Unavailable, true},
      {501, "PROVIDER_NOT_IMPLEMENTED", C::NotImplemented, false},
      {501, "PROVIDER_NOT_IMPLEMENTED", C::NotImplemented, false},
      {500, "PROVIDER_INTERNAL_ERROR", C::Configuration, false},
      {500, "PROVIDER_INTERNAL_ERROR", C::Parsing, false},
      {504, "PROVIDER_TIMEOUT", C::Timeout, true},
      {400, "PROVIDER_REQUEST_ERROR", C::InvalidRequest, false},
      {400, "PROVIDER_REQUEST_ERROR", C::InvalidRequest, false},  // ContentFiltered
      {502, "PROVIDER_API_ERROR", C::Internal, false},            // ApiError
      {400, "PROVIDER_REQUEST_ERROR", C::InvalidRequest, false},
      {501, "PROVIDER_NOT_IMPLEMENTED", C::InvalidRequest, false},
      {404, "DEPLOYMENT_NOT_FOUND", C::NotFound, true},
      {502, "PROVIDER_RESPONSE_ERROR", C::Parsing, false},
      {503, "PROVIDER_ROUTING_ERROR", C::Unavailable, false},
      {500, "PROVIDER_INTERNAL_ERROR", C::Parsing, false},
      // Cancelled: 499 is no registered status; clients know it as "client
      // closed request".
      {499, "PROVIDER_CANCELLED", C::InvalidRequest, false},
      {502, "PROVIDER_RESPONSE_ERROR", C::Internal, true},
      {502, "PROVIDER_ERROR", C::Internal, false},
  };
  static_assert(std::size(kTable) == std::variant_size_v<ProviderError::Kind>);
  return kTable[kind.index()];
}

DadeZEErrorClass classify_provider_dadeze(const ProviderError& error) {
  const auto& kind = error.kind();
  if (const auto* api = std::get_if<P::ApiError>(&kind)) {
    switch (api->status) {
      case 400:
        return {400, "invalid_request_error", "invalid_request"};
      case 401:
        return {401, "authentication_error", "authentication_error"};
      case 403:
        return {403, "permission_error", "permission_denied"};
      case 404:
        return {404, "invalid_request_error", "not_found"};
      case 408:
        return {408, "server_error", "timeout"};
      case 409:
        return {409, "invalid_request_error", "conflict"};
      case 429:
        return {429, "rate_limit_error", "rate_limit_exceeded"};
      default:
        return {answerable_status(api->status), "server_error", "provider_api_error"};
    }
  }
  static constexpr DadeZEErrorClass kTable[] = {
      {401, "authentication_error", "authentication_error"},
      {429, "rate_limit_error", "rate_limit_exceeded"},
      {402, "insufficient_quota", "insufficient_quota"},
      {404, "invalid_request_error", "model_not_found"},
      {400, "invalid_request_error", "invalid_request"},
      {502, "server_error", "provider_network_error"},
      {503, "server_error", "provider_unavailable"},
      {501, "invalid_request_error", "not_supported"},
      {501, "invalid_request_error", "not_supported"},
      {500, "server_error", "internal_error"},
      {500, "server_error", "internal_error"},
      {504, "server_error", "timeout"},
      {400, "invalid_request_error", "context_length_exceeded"},
      {400, "invalid_request_error", "content_filter"},
      {502, "server_error", "provider_api_error"},  // ApiError, answered above
      {400, "invalid_request_error", "token_limit_exceeded"},
      {501, "invalid_request_error", "not_supported"},
      {404, "invalid_request_error", "deployment_not_found"},
      {502, "server_error", "provider_response_error"},
      {503, "server_error", "provider_routing_error"},
      {500, "server_error", "internal_error"},
      {400, "server_error", "cancelled"},
      {502, "server_error", "provider_response_error"},
      {502, "server_error", "provider_error"},
  };
  static_assert(std::size(kTable) == std::variant_size_v<ProviderError::Kind>);
  return kTable[kind.index()];
}

// Kinds whose detail stays in the log: it describes the sidecar's own
// files, databases and system calls, not the caller's request.
std::optional<std::string_view> withheld_message(const GatewayError& error) {
  if (error.is<E::Internal>()) return "Internal server error: see the gateway log for details";
  if (error.is<E::Storage>()) return "Storage error: see the gateway log for details";
  if (error.is<E::Io>()) return "IO error: see the gateway log for details";
  return std::nullopt;
}

std::int64_t now_seconds() {
  return static_cast<std::int64_t>(std::time(nullptr));
}

void set_decimal_header(HttpResponse& response, std::string_view name,
                        const std::optional<std::uint64_t>& value) {
  if (value) response.set(name, std::to_string(*value));
}

void add_rate_limit_headers(HttpResponse& response, const E::RateLimit& limit) {
  set_decimal_header(response, "Retry-After", limit.retry_after);
  set_decimal_header(response, "X-RateLimit-Limit-Requests", limit.rpm_limit);
  set_decimal_header(response, "X-RateLimit-Limit-Tokens", limit.tpm_limit);
}

HttpResponse start_response(unsigned status) {
  HttpResponse response;
  response.result(status);
  response.version(11);
  return response;
}

}  // namespace

GatewayErrorClass classify_gateway_error(const GatewayError& error) {
  if (const auto* provider = error.get_if<E::Provider>()) return classify_provider(provider->error);
  // In declaration order of GatewayError's kinds; Provider is answered above.
  static const GatewayErrorClass kTable[] = {
      plain(500, "CONFIG_ERROR", C::Configuration),
      plain(503, "STORAGE_ERROR", C::Internal),
      plain(502, "HTTP_CLIENT_ERROR", C::Internal),
      plain(400, "SERIALIZATION_ERROR", C::Internal),
      plain(500, "IO_ERROR", C::Internal),
      plain(401, "AUTH_ERROR", C::Authentication),
      plain(502, "PROVIDER_ERROR", C::Internal),  // Provider
      plain(429, "RATE_LIMIT_EXCEEDED", C::RateLimited),
      plain(400, "VALIDATION_ERROR", C::InvalidRequest),
      plain(408, "TIMEOUT", C::Timeout),
      plain(404, "NOT_FOUND", C::NotFound),
      plain(409, "CONFLICT", C::Conflict),
      plain(400, "BAD_REQUEST", C::InvalidRequest),
      plain(500, "INTERNAL_ERROR", C::Internal),
      plain(503, "SERVICE_UNAVAILABLE", C::Unavailable),
      plain(502, "NETWORK_ERROR", C::Network),
      plain(403, "FORBIDDEN", C::Authorization),
      plain(501, "NOT_IMPLEMENTED", C::NotImplemented),
  };
  static_assert(std::size(kTable) == std::variant_size_v<GatewayError::Kind>);
  return kTable[error.kind().index()];
}

CanonicalErrorCode canonical_error_code(const GatewayError& error) {
  return classify_gateway_error(error).canonical_code;
}

DadeZEErrorClass classify_dadeze_error(const GatewayError& error) {
  if (const auto* provider = error.get_if<E::Provider>()) {
    return classify_provider_dadeze(provider->error);
  }
  static constexpr DadeZEErrorClass kTable[] = {
      {500, "server_error", "internal_error"},
      {503, "server_error", "service_unavailable"},
      {502, "server_error", "network_error"},
      {400, "invalid_request_error", "invalid_request"},
      {500, "server_error", "internal_error"},
      {401, "authentication_error", "authentication_error"},
      {502, "server_error", "provider_error"},  // Provider, answered above
      {429, "rate_limit_error", "rate_limit_exceeded"},
      {400, "invalid_request_error", "invalid_request"},
      {408, "server_error", "timeout"},
      {404, "invalid_request_error", "not_found"},
      {409, "invalid_request_error", "conflict"},
      {400, "invalid_request_error", "invalid_request"},
      {500, "server_error", "internal_error"},
      {503, "server_error", "service_unavailable"},
      {502, "server_error", "network_error"},
      {403, "permission_error", "permission_denied"},
      {501, "invalid_request_error", "not_implemented"},
  };
  static_assert(std::size(kTable) == std::variant_size_v<GatewayError::Kind>);
  return kTable[error.kind().index()];
}

std::string client_message(const GatewayError& error) {
  if (const auto* provider = error.get_if<E::Provider>()) return to_string(provider->error);
  if (const auto withheld = withheld_message(error)) {
    zazava::log::logger(kLogTarget)
        ->error("[Zelm error] detail withheld from the answer kind={} error={}", error.kind_name(),
                to_string(error));
    return std::string(*withheld);
  }
  return to_string(error);
}

HttpResponse gateway_error_response(const GatewayError& error) {
  return gateway_error_response(error, now_seconds());
}

HttpResponse gateway_error_response(const GatewayError& error, std::int64_t now) {
  const GatewayErrorClass answer = classify_gateway_error(error);
  HttpResponse response = start_response(answer.status);
  if (const auto* limit = error.get_if<E::RateLimit>()) add_rate_limit_headers(response, *limit);
  GatewayErrorBody body{GatewayErrorDetail{std::string(answer.code), answer.canonical_code,
                                           answer.retryable, client_message(error), now,
                                           std::nullopt}};
  response.set(http::field::content_type, "application/json");
  response.body() = zazava::json::to_json(body);
  return response;
}

HttpResponse gateway_error_to_dadeze_error(const GatewayError& error) {
  const DadeZEErrorClass answer = classify_dadeze_error(error);
  HttpResponse response = start_response(answer.status);
  if (const auto* limit = error.get_if<E::RateLimit>()) add_rate_limit_headers(response, *limit);
  if (const auto* provider = error.get_if<E::Provider>()) {
    if (const auto* limit = provider->error.get_if<P::RateLimit>()) {
      set_decimal_header(response, "Retry-After", limit->retry_after);
    }
  }
  return write_dadeze_error_body(std::move(response),
                                 DadeZEErrorDetail{client_message(error), std::string(answer.type),
                                                   std::nullopt, std::string(answer.code)});
}

HttpResponse write_dadeze_error_body(HttpResponse response, DadeZEErrorDetail detail) {
  if (response.find(http::field::content_type) == response.end()) {
    response.set(http::field::content_type, "application/json");
  }
  response.body() = zazava::json::to_json(DadeZEErrorBody{std::move(detail)});
  return response;
}

HttpResponse invalid_request_response(std::string_view message) {
  return write_dadeze_error_body(start_response(400),
                                 DadeZEErrorDetail{std::string(message), "invalid_request_error",
                                                   std::nullopt, "invalid_request"});
}

}  // namespace zelm
