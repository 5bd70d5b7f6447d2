#include "zelm/server/routes/zazava/target_checks.h"

#include "common/url/whatwg_url.h"
#include "zelm/server/routes/zazava/adapter/json_util.h"

#include <algorithm>

namespace zelm::target_route {

namespace {

constexpr std::string_view kChatCompletionsWireApi = "chat/completions";

HttpResponse invalid_target(std::string_view message) {
  return target_validation_error_response(message, 400, "invalid_request_error", "invalid_request");
}

}  // namespace

std::optional<std::string> upstream_credential(const ZazavaTarget& target) {
  const auto& chosen = target.upstream_bearer_token ? target.upstream_bearer_token : target.api_key;
  if (!chosen) return std::nullopt;
  const auto trimmed = trim(*chosen);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

bool includes_text_modality(const ModalitySet& modalities) {
  return modalities.contains(InputModality::text);
}

bool model_capabilities_lack_text(
    const std::map<std::string, ZazavaModelCapability>& capabilities) {
  return std::ranges::any_of(capabilities, [](const auto& entry) {
    const auto& modalities = entry.second.input_modalities;
    return !modalities.empty() && !includes_text_modality(modalities);
  });
}

HttpResponse target_validation_error_response(std::string_view message, unsigned status,
                                              std::string_view type, std::string_view code) {
  HttpResponse response;
  response.result(status);
  return write_dadeze_error_body(
      std::move(response),
      DadeZEErrorDetail{std::string(message), std::string(type), std::nullopt, std::string(code)});
}

std::expected<void, HttpResponse> validate_target(const ZazavaTarget& target) {
  if (is_blank(target.target_id))
    return std::unexpected(invalid_target("targetId must not be empty"));
  if (is_blank(target.bearer_token)) {
    return std::unexpected(invalid_target("bearerToken must not be empty"));
  }
  if (is_blank(target.provider_type)) {
    return std::unexpected(invalid_target("providerType must not be empty"));
  }
  if (is_blank(target.base_url))
    return std::unexpected(invalid_target("baseUrl must not be empty"));
  if (trim(target.wire_api) != kChatCompletionsWireApi) {
    return std::unexpected(
        invalid_target("Zazava target wireApi must be chat/completions in this adapter version"));
  }
  if (target.requires_dadeze_auth && !upstream_credential(target)) {
    return std::unexpected(invalid_target("apiKey or upstreamBearerToken must not be empty"));
  }
  if (target.input_modalities && !includes_text_modality(*target.input_modalities)) {
    return std::unexpected(invalid_target("inputModalities must include text when provided"));
  }
  if (model_capabilities_lack_text(target.model_capabilities)) {
    return std::unexpected(
        invalid_target("modelCapabilities inputModalities must include text when provided"));
  }
  return {};
}

std::expected<void, HttpResponse> check_target_base_url(
    const ZazavaTarget& target, const config::HostResolver& resolver,
    const std::vector<std::string>& private_hosts) {
  const auto url = trim(target.base_url);
  if (auto parsed = zazava::url::parse_whatwg_url(url); parsed && parsed->host) {
    std::string_view host = *parsed->host;
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
      host = host.substr(1, host.size() - 2);
    }
    if (std::ranges::find(private_hosts, host) != private_hosts.end()) return {};
  }
  if (auto safe = config::check_url_ssrf(url, "Zazava target baseUrl", resolver); !safe) {
    return std::unexpected(target_validation_error_response(
        safe.error(), 400, "invalid_request_error", "unsafe_base_url"));
  }
  return {};
}

TargetRegistrationAnswer registration_answer(const ZazavaTarget& target) {
  return TargetRegistrationAnswer{target.target_id, target.capability, target.input_modalities,
                                  target.model_capabilities, target.models};
}

}  // namespace zelm::target_route
