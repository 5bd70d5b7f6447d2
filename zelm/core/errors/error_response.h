#pragma once

// The two error bodies that clients receive for a GatewayError:
// - the sidecar's own body {"error": {code, canonical_code, retryable,
//   message, timestamp, request_id}} (gateway_error_response), the answer of
//   every handler that fails with a GatewayError;
// - the DadeZE-style body {"error": {message, type, param, code}}
//   (gateway_error_to_dadeze_error, invalid_request_response,
//   write_dadeze_error_body), the answer of the DadeZE-compatible routes.
//
// Both take the HTTP status from the kind (for Provider, from the wrapped
// ProviderError; for its ApiError kind, from the upstream status). The
// message is the error's display text, except that Internal, Storage and Io
// errors answer with a fixed text and leave their detail to the log: those
// details name files, databases and system calls that callers have no use
// for.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include "common/json/record.h"
#include "zelm/core/errors/gateway_error.h"

namespace zelm {

using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;

enum class CanonicalErrorCode {
  Authentication,
  Authorization,
  RateLimited,
  QuotaExceeded,
  InvalidRequest,
  NotFound,
  Conflict,
  Timeout,
  Unavailable,
  Network,
  Configuration,
  Parsing,
  NotImplemented,
  Internal,
};

struct GatewayErrorDetail {
  std::string code;  // upper case, such as "NOT_FOUND"
  CanonicalErrorCode canonical_code = CanonicalErrorCode::Internal;
  bool retryable = false;
  std::string message;
  std::int64_t timestamp = 0;  // whole seconds since the Unix epoch
  std::optional<std::string> request_id;
};

struct GatewayErrorBody {
  GatewayErrorDetail error;
};

struct DadeZEErrorDetail {
  std::string message;
  std::string type;
  std::optional<std::string> param;
  std::optional<std::string> code;
};

struct DadeZEErrorBody {
  DadeZEErrorDetail error;
};

// How the sidecar's own body answers an error.
struct GatewayErrorClass {
  unsigned status = 500;
  std::string_view code;
  CanonicalErrorCode canonical_code = CanonicalErrorCode::Internal;
  bool retryable = false;
};
GatewayErrorClass classify_gateway_error(const GatewayError& error);
CanonicalErrorCode canonical_error_code(const GatewayError& error);

// How the DadeZE-style body answers an error.
struct DadeZEErrorClass {
  unsigned status = 500;
  std::string_view type;
  std::string_view code;
};
DadeZEErrorClass classify_dadeze_error(const GatewayError& error);

// The "message" both bodies carry: the ProviderError's own text for
// Provider, a fixed text for Internal, Storage and Io, else the display text.
std::string client_message(const GatewayError& error);

// The sidecar's own error body; `now_seconds` stamps it (the current time
// when left out).
HttpResponse gateway_error_response(const GatewayError& error);
HttpResponse gateway_error_response(const GatewayError& error, std::int64_t now_seconds);

HttpResponse gateway_error_to_dadeze_error(const GatewayError& error);

// Finishes `response` (status and headers already set by the caller) with
// the DadeZE-style body; sets Content-Type "application/json" unless the
// response has one.
HttpResponse write_dadeze_error_body(HttpResponse response, DadeZEErrorDetail detail);

// 400 with type "invalid_request_error" and code "invalid_request".
HttpResponse invalid_request_response(std::string_view message);

}  // namespace zelm

template <>
struct zazava::json::EnumTraits<zelm::CanonicalErrorCode> {
  using C = zelm::CanonicalErrorCode;
  static constexpr std::array names{
      std::pair{C::Authentication, std::string_view("AUTHENTICATION")},
      std::pair{C::Authorization, std::string_view("AUTHORIZATION")},
      std::pair{C::RateLimited, std::string_view("RATE_LIMITED")},
      std::pair{C::QuotaExceeded, std::string_view("QUOTA_EXCEEDED")},
      std::pair{C::InvalidRequest, std::string_view("INVALID_REQUEST")},
      std::pair{C::NotFound, std::string_view("NOT_FOUND")},
      std::pair{C::Conflict, std::string_view("CONFLICT")},
      std::pair{C::Timeout, std::string_view("TIMEOUT")},
      std::pair{C::Unavailable, std::string_view("UNAVAILABLE")},
      std::pair{C::Network, std::string_view("NETWORK")},
      std::pair{C::Configuration, std::string_view("CONFIGURATION")},
      std::pair{C::Parsing, std::string_view("PARSING")},
      std::pair{C::NotImplemented, std::string_view("NOT_IMPLEMENTED")},
      std::pair{C::Internal, std::string_view("INTERNAL")}};
};

template <>
struct zazava::json::RecordTraits<zelm::GatewayErrorDetail> {
  using D = zelm::GatewayErrorDetail;
  static constexpr std::string_view name = "GatewayErrorDetail";
  static constexpr auto fields =
      std::tuple{field("code", &D::code),           field("canonical_code", &D::canonical_code),
                 field("retryable", &D::retryable), field("message", &D::message),
                 field("timestamp", &D::timestamp), field("request_id", &D::request_id)};
};

template <>
struct zazava::json::RecordTraits<zelm::GatewayErrorBody> {
  static constexpr std::string_view name = "GatewayErrorBody";
  static constexpr auto fields = std::tuple{field("error", &zelm::GatewayErrorBody::error)};
};

template <>
struct zazava::json::RecordTraits<zelm::DadeZEErrorDetail> {
  using D = zelm::DadeZEErrorDetail;
  static constexpr std::string_view name = "DadeZEErrorDetail";
  static constexpr auto fields = std::tuple{field("message", &D::message), field("type", &D::type),
                                            field("param", &D::param), field("code", &D::code)};
};

template <>
struct zazava::json::RecordTraits<zelm::DadeZEErrorBody> {
  static constexpr std::string_view name = "DadeZEErrorBody";
  static constexpr auto fields = std::tuple{field("error", &zelm::DadeZEErrorBody::error)};
};
