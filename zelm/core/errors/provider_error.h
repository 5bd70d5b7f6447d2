#pragma once

// The error of everything that talks to an upstream supplier: the provider
// clients, the readers of upstream answers and the router. A closed set of
// kinds; each names the supplier or component that failed. It reaches the
// routes wrapped in GatewayError::Provider, where its kind picks the HTTP
// status and codes of the answer (error_response.h) and its display text
// becomes the message the client reads.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <fmt/format.h>

namespace zelm {

// The name of the supplier family or component that failed, as the raising
// code spells it ("dadeze_like", "anthropic"). Only compile-time texts are
// accepted, so an error never points at text that may go away.
class ProviderLabel {
 public:
  template <std::size_t N>
  consteval ProviderLabel(const char (&text)[N]) : text_(text, N - 1) {}  // NOLINT
  consteval explicit ProviderLabel(std::string_view text) : text_(text) {}

  constexpr std::string_view view() const { return text_; }
  friend constexpr bool operator==(ProviderLabel, ProviderLabel) = default;

 private:
  std::string_view text_;
};

class ProviderError {
 public:
  struct Authentication {
    ProviderLabel provider;
    std::string message;
  };
  struct RateLimit {
    ProviderLabel provider;
    std::string message;
    std::optional<std::uint64_t> retry_after{};  // seconds
    std::optional<std::uint32_t> rpm_limit{};
    std::optional<std::uint32_t> tpm_limit{};
    std::optional<double> current_usage{};
  };
  struct QuotaExceeded {
    ProviderLabel provider;
    std::string message;
  };
  struct ModelNotFound {
    ProviderLabel provider;
    std::string model;
  };
  struct InvalidRequest {
    ProviderLabel provider;
    std::string message;
  };
  struct Network {
    ProviderLabel provider;
    std::string message;
  };
  struct ProviderUnavailable {
    ProviderLabel provider;
    std::string message;
  };
  struct NotSupported {
    ProviderLabel provider;
    std::string feature;
  };
  struct NotImplemented {
    ProviderLabel provider;
    std::string feature;
  };
  struct Configuration {
    ProviderLabel provider;
    std::string message;
  };
  struct Serialization {
    ProviderLabel provider;
    std::string message;
  };
  struct Timeout {
    ProviderLabel provider;
    std::string message;
  };
  struct ContextLengthExceeded {
    ProviderLabel provider;
    std::uint64_t max = 0;
    std::uint64_t actual = 0;
  };
  struct ContentFiltered {
    ProviderLabel provider;
    std::string reason;
    std::optional<std::vector<std::string>> policy_violations{};
    std::optional<bool> potentially_retryable{};
  };
  struct ApiError {
    ProviderLabel provider;
    std::uint16_t status = 0;  // as the upstream sent it, valid or not
    std::string message;
  };
  struct TokenLimitExceeded {
    ProviderLabel provider;
    std::string message;
  };
  struct FeatureDisabled {
    ProviderLabel provider;
    std::string feature;
  };
  struct DeploymentError {
    ProviderLabel provider;
    std::string deployment;
    std::string message;
  };
  struct ResponseParsing {
    ProviderLabel provider;
    std::string message;
  };
  struct RoutingError {
    ProviderLabel provider;
    std::vector<std::string> attempted_providers;
    std::string message;
  };
  struct TransformationError {
    ProviderLabel provider;
    std::string from_format;
    std::string to_format;
    std::string message;
  };
  struct Cancelled {
    ProviderLabel provider;
    std::string operation_type;
    std::optional<std::string> cancellation_reason{};
  };
  struct Streaming {
    ProviderLabel provider;
    std::string stream_type;
    std::optional<std::uint64_t> position{};
    std::optional<std::string> last_chunk{};
    std::string message;
  };
  struct Other {
    ProviderLabel provider;
    std::string message;
  };

  // In declaration order; the index is the kind's position.
  using Kind =
      std::variant<Authentication, RateLimit, QuotaExceeded, ModelNotFound, InvalidRequest, Network,
                   ProviderUnavailable, NotSupported, NotImplemented, Configuration, Serialization,
                   Timeout, ContextLengthExceeded, ContentFiltered, ApiError, TokenLimitExceeded,
                   FeatureDisabled, DeploymentError, ResponseParsing, RoutingError,
                   TransformationError, Cancelled, Streaming, Other>;

  template <class K>
  requires std::is_constructible_v<Kind, K&&> ProviderError(K&& kind)
      : kind_(std::forward<K>(kind)) {}  // NOLINT: a kind is an error

  const Kind& kind() const { return kind_; }
  template <class K>
  const K* get_if() const {
    return std::get_if<K>(&kind_);
  }
  template <class K>
  bool is() const {
    return std::holds_alternative<K>(kind_);
  }
  ProviderLabel provider() const;
  // "RateLimit", "ApiError", ...: the kind's name as the debug text shows it.
  std::string_view kind_name() const;

 private:
  Kind kind_;
};

// The one-line display text, written to the log and sent to clients.
std::string to_string(const ProviderError& error);
// Every field, for detailed log lines: `Timeout { provider: "x", message: "y" }`.
std::string debug_string(const ProviderError& error);

}  // namespace zelm

template <>
struct fmt::formatter<zelm::ProviderError> : fmt::formatter<std::string_view> {
  auto format(const zelm::ProviderError& error, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(zelm::to_string(error), ctx);
  }
};
