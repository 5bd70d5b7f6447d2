#include "zelm/core/errors/gateway_error.h"

#include "zelm/core/errors/debug_text.h"

namespace zelm {
namespace {

using E = GatewayError;

// The display template's prefix of each kind, in declaration order.
constexpr std::string_view kPrefixes[] = {"Configuration error: ",
                                          "Storage error: ",
                                          "HTTP client error: ",
                                          "Serialization error: ",
                                          "IO error: ",
                                          "Authentication error: ",
                                          "Provider error: ",
                                          "Rate limit exceeded: ",
                                          "Validation error: ",
                                          "Timeout error: ",
                                          "Not found: ",
                                          "Conflict: ",
                                          "Bad request: ",
                                          "Internal server error: ",
                                          "Service unavailable: ",
                                          "Network error: ",
                                          "Forbidden: ",
                                          "Not implemented: "};
static_assert(std::size(kPrefixes) == std::variant_size_v<GatewayError::Kind>);

constexpr std::string_view kNames[] = {
    "Config",     "Storage",   "HttpClient",  "Serialization", "Io",        "Auth",
    "Provider",   "RateLimit", "Validation",  "Timeout",       "NotFound",  "Conflict",
    "BadRequest", "Internal",  "Unavailable", "Network",       "Forbidden", "NotImplemented"};
static_assert(std::size(kNames) == std::variant_size_v<GatewayError::Kind>);

// What fills the template's one placeholder.
std::string detail_text(const E::Kind& kind) {
  return std::visit(
      [](const auto& k) -> std::string {
        using K = std::remove_cvref_t<decltype(k)>;
        if constexpr (std::is_same_v<K, E::HttpClient> || std::is_same_v<K, E::Io>) {
          return to_string(k.error);
        } else if constexpr (std::is_same_v<K, E::Provider>) {
          return to_string(k.error);
        } else {
          return k.message;
        }
      },
      kind);
}

std::string debug_http_client(const HttpClientError& error) {
  return DebugRecord("HttpClientError").field("message", error.message).finish();
}

std::string debug_io(const IoError& error) {
  return DebugRecord("IoError")
      .field("code", static_cast<std::uint64_t>(error.code.value()))
      .field("category", std::string_view(error.code.category().name()))
      .field("message", to_string(error))
      .finish();
}

}  // namespace

std::string_view GatewayError::kind_name() const {
  return kNames[kind_.index()];
}

std::string to_string(const HttpClientError& error) {
  return error.message;
}

std::string to_string(const IoError& error) {
  return error.message.empty() ? error.code.message() : error.message;
}

std::string to_string(const GatewayError& error) {
  std::string text(kPrefixes[error.kind().index()]);
  text += detail_text(error.kind());
  return text;
}

std::string debug_string(const GatewayError& error) {
  const auto& kind = error.kind();
  if (const auto* rate_limit = std::get_if<E::RateLimit>(&kind)) {
    return DebugRecord("RateLimit")
        .field("message", rate_limit->message)
        .field("retry_after", rate_limit->retry_after)
        .field("rpm_limit", rate_limit->rpm_limit)
        .field("tpm_limit", rate_limit->tpm_limit)
        .finish();
  }
  std::string payload;
  if (const auto* provider = std::get_if<E::Provider>(&kind)) {
    payload = debug_string(provider->error);
  } else if (const auto* http = std::get_if<E::HttpClient>(&kind)) {
    payload = debug_http_client(http->error);
  } else if (const auto* io = std::get_if<E::Io>(&kind)) {
    payload = debug_io(io->error);
  } else {
    append_debug(payload, detail_text(kind));
  }
  return std::string(error.kind_name()) + "(" + payload + ")";
}

}  // namespace zelm
