#pragma once

// The one error type of the sidecar. Every operation that can fail inside
// zelm returns its result or a GatewayError; a failed supplier call arrives
// as its ProviderError in the Provider kind. Routes answer it with one of the
// two error bodies of error_response.h.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include <fmt/format.h>

#include "zelm/core/errors/provider_error.h"

namespace zelm {

// A failure of the upstream HTTP client, as that client describes it.
struct HttpClientError {
  std::string message;
};

// An input/output failure: the system's error code, and a message where the
// failing code has a better one than the code's own (a path, an operation).
struct IoError {
  std::error_code code;
  std::string message;  // empty: the code's own message
};

class GatewayError {
 public:
  struct Config {
    std::string message;
  };
  struct Storage {
    std::string message;
  };
  struct HttpClient {
    HttpClientError error;
  };
  struct Serialization {
    std::string message;
  };
  struct Io {
    IoError error;
  };
  struct Auth {
    std::string message;
  };
  struct Provider {
    ProviderError error;
  };
  struct RateLimit {
    std::string message;
    std::optional<std::uint64_t> retry_after{};  // seconds
    std::optional<std::uint32_t> rpm_limit{};
    std::optional<std::uint32_t> tpm_limit{};
  };
  struct Validation {
    std::string message;
  };
  struct Timeout {
    std::string message;
  };
  struct NotFound {
    std::string message;
  };
  struct Conflict {
    std::string message;
  };
  struct BadRequest {
    std::string message;
  };
  struct Internal {
    std::string message;
  };
  struct Unavailable {
    std::string message;
  };
  struct Network {
    std::string message;
  };
  struct Forbidden {
    std::string message;
  };
  struct NotImplemented {
    std::string message;
  };

  // In declaration order; the index is the kind's position.
  using Kind = std::variant<Config, Storage, HttpClient, Serialization, Io, Auth, Provider,
                            RateLimit, Validation, Timeout, NotFound, Conflict, BadRequest,
                            Internal, Unavailable, Network, Forbidden, NotImplemented>;

  template <class K>
  requires std::is_constructible_v<Kind, K&&> GatewayError(K&& kind)
      : kind_(std::forward<K>(kind)) {}  // NOLINT: a kind is an error
  // A supplier failure becomes the Provider kind.
  GatewayError(ProviderError error) : kind_(Provider{std::move(error)}) {}  // NOLINT

  const Kind& kind() const { return kind_; }
  template <class K>
  const K* get_if() const {
    return std::get_if<K>(&kind_);
  }
  template <class K>
  bool is() const {
    return std::holds_alternative<K>(kind_);
  }
  // "Config", "Provider", ...: the kind's name as the debug text shows it.
  std::string_view kind_name() const;

 private:
  Kind kind_;
};

// The one-line display text, written to the log ("Provider error: ...").
std::string to_string(const GatewayError& error);
// Every detail, for detailed log lines: `Config("...")`, `RateLimit { ... }`.
std::string debug_string(const GatewayError& error);

std::string to_string(const HttpClientError& error);
std::string to_string(const IoError& error);

}  // namespace zelm

template <>
struct fmt::formatter<zelm::GatewayError> : fmt::formatter<std::string_view> {
  auto format(const zelm::GatewayError& error, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(zelm::to_string(error), ctx);
  }
};
