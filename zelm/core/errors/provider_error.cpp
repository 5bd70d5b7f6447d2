#include "zelm/core/errors/provider_error.h"

#include <fmt/format.h>

#include "zelm/core/errors/debug_text.h"

namespace zelm {

void append_debug(std::string& out, ProviderLabel label) {
  append_debug(out, label.view());
}

namespace {

template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};

// `["a", "b"]`, the names quoted as in the debug text.
std::string list_form(const std::vector<std::string>& names) {
  std::string out;
  append_debug(out, names);
  return out;
}

// `Some(12)` or `None`.
std::string optional_form(const std::optional<std::uint64_t>& value) {
  std::string out;
  append_debug(out, value);
  return out;
}

using E = ProviderError;

}  // namespace

ProviderLabel ProviderError::provider() const {
  return std::visit([](const auto& kind) { return kind.provider; }, kind_);
}

std::string_view ProviderError::kind_name() const {
  static constexpr std::string_view kNames[] = {"Authentication",
                                                "RateLimit",
                                                "QuotaExceeded",
                                                "ModelNotFound",
                                                "InvalidRequest",
                                                "Network",
                                                "ProviderUnavailable",
                                                "NotSupported",
                                                "NotImplemented",
                                                "Configuration",
                                                "Serialization",
                                                "Timeout",
                                                "ContextLengthExceeded",
                                                "ContentFiltered",
                                                "ApiError",
                                                "TokenLimitExceeded",
                                                "FeatureDisabled",
                                                "DeploymentError",
                                                "ResponseParsing",
                                                "RoutingError",
                                                "TransformationError",
                                                "Cancelled",
                                                "Streaming",
                                                "Other"};
  static_assert(std::size(kNames) == std::variant_size_v<Kind>);
  return kNames[kind_.index()];
}

std::string to_string(const ProviderError& error) {
  return std::visit(
      Overloaded{
          [](const E::Authentication& e) {
            return fmt::format("Authentication failed for {}: {}", e.provider.view(), e.message);
          },
          [](const E::RateLimit& e) {
            return fmt::format("Rate limit exceeded for {}: {}", e.provider.view(), e.message);
          },
          [](const E::QuotaExceeded& e) {
            return fmt::format("Quota exceeded for {}: {}", e.provider.view(), e.message);
          },
          [](const E::ModelNotFound& e) {
            return fmt::format("Model '{}' not found for {}", e.model, e.provider.view());
          },
          [](const E::InvalidRequest& e) {
            return fmt::format("Invalid request for {}: {}", e.provider.view(), e.message);
          },
          [](const E::Network& e) {
            return fmt::format("Network error for {}: {}", e.provider.view(), e.message);
          },
          [](const E::ProviderUnavailable& e) {
            return fmt::format("Provider {} is unavailable: {}", e.provider.view(), e.message);
          },
          [](const E::NotSupported& e) {
            return fmt::format("Feature '{}' not supported by {}", e.feature, e.provider.view());
          },
          [](const E::NotImplemented& e) {
            return fmt::format("Feature '{}' not implemented for {}", e.feature, e.provider.view());
          },
          [](const E::Configuration& e) {
            return fmt::format("Configuration error for {}: {}", e.provider.view(), e.message);
          },
          [](const E::Serialization& e) {
            return fmt::format("Serialization error for {}: {}", e.provider.view(), e.message);
          },
          [](const E::Timeout& e) {
            return fmt::format("Timeout for {}: {}", e.provider.view(), e.message);
          },
          [](const E::ContextLengthExceeded& e) {
            return fmt::format("Context length exceeded for {}: max {} tokens, got {} tokens",
                               e.provider.view(), e.max, e.actual);
          },
          [](const E::ContentFiltered& e) {
            return fmt::format("Content filtered by {} safety systems: {}", e.provider.view(),
                               e.reason);
          },
          [](const E::ApiError& e) {
            return fmt::format("API error for {} (status {}): {}", e.provider.view(), e.status,
                               e.message);
          },
          [](const E::TokenLimitExceeded& e) {
            return fmt::format("Token limit exceeded for {}: {}", e.provider.view(), e.message);
          },
          [](const E::FeatureDisabled& e) {
            return fmt::format("Feature disabled for {}: {}", e.provider.view(), e.feature);
          },
          [](const E::DeploymentError& e) {
            // The wording names the one supplier that has deployments.
            return fmt::format("Azure deployment error for {}: {}", e.deployment, e.message);
          },
          [](const E::ResponseParsing& e) {
            return fmt::format("Failed to parse {} response: {}", e.provider.view(), e.message);
          },
          [](const E::RoutingError& e) {
            return fmt::format("Routing error from {}: tried {}, final error: {}",
                               e.provider.view(), list_form(e.attempted_providers), e.message);
          },
          [](const E::TransformationError& e) {
            return fmt::format("Transformation error for {}: from {} to {}: {}", e.provider.view(),
                               e.from_format, e.to_format, e.message);
          },
          [](const E::Cancelled& e) {
            return fmt::format("Operation cancelled for {}: {}", e.provider.view(),
                               e.operation_type);
          },
          [](const E::Streaming& e) {
            return fmt::format("Streaming error for {}: {} at position {}", e.provider.view(),
                               e.stream_type, optional_form(e.position));
          },
          [](const E::Other& e) {
            return fmt::format("{} error: {}", e.provider.view(), e.message);
          },
      },
      error.kind());
}

std::string debug_string(const ProviderError& error) {
  DebugRecord record(error.kind_name());
  std::visit(
      Overloaded{
          [&](const E::RateLimit& e) {
    record.field("provider", e.provider)
        .field("message", e.message)
        .field("retry_after", e.retry_after)
        .field("rpm_limit", e.rpm_limit)
        .field("tpm_limit", e.tpm_limit)
        .field("current_usage", e.current_usage);
          },
          [&](const E::ModelNotFound& e) {
    record.field("provider", e.provider).field("model", e.model);
          },
          [&](const E::ContextLengthExceeded& e) {
    record.field("provider", e.provider).field("max", e.max).field("actual", e.actual);
          },
          [&](const E::ContentFiltered& e) {
    record.field("provider", e.provider)
        .field("reason", e.reason)
        .field("policy_violations", e.policy_violations)
        .field("potentially_retryable", e.potentially_retryable);
          },
          [&](const E::ApiError& e) {
    record.field("provider", e.provider).field("status", e.status).field("message", e.message);
          },
          [&](const E::DeploymentError& e) {
    record.field("provider", e.provider)
        .field("deployment", e.deployment)
        .field("message", e.message);
          },
          [&](const E::RoutingError& e) {
    record.field("provider", e.provider)
        .field("attempted_providers", e.attempted_providers)
        .field("message", e.message);
          },
          [&](const E::TransformationError& e) {
    record.field("provider", e.provider)
        .field("from_format", e.from_format)
        .field("to_format", e.to_format)
        .field("message", e.message);
          },
          [&](const E::Cancelled& e) {
    record.field("provider", e.provider)
        .field("operation_type", e.operation_type)
        .field("cancellation_reason", e.cancellation_reason);
          },
          [&](const E::Streaming& e) {
    record.field("provider", e.provider)
        .field("stream_type", e.stream_type)
        .field("position", e.position)
        .field("last_chunk", e.last_chunk)
        .field("message", e.message);
          },
          // The kinds with a feature text.
          [&](const auto& e) requires requires { e.feature;
}
{ record.field("provider", e.provider).field("feature", e.feature); }
,
    // The kinds with a message only.
    [&](const auto& e) requires requires {
  e.message;
}
{ record.field("provider", e.provider).field("message", e.message); }
,
}  // namespace zelm
,
      error.kind());
return record.finish();
}

}  // namespace zelm
