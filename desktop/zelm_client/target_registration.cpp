#include "desktop/zelm_client/target_registration.h"

// g++ 12 misreads the frame of long coroutines as a new/delete mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <algorithm>

#include <fmt/format.h>
#include <boost/json/serialize.hpp>

#include "common/json/record.h"
#include "common/log/secret_redaction.h"
#include "common/text/unicode_text.h"
#include "common/util/random_id.h"
#include "desktop/zelm_client/supplier_lookups.h"

namespace zazava::zelm_client {
namespace {

namespace asio = boost::asio;

constexpr std::string_view kTargetsRoute = "/zazava/admin/targets";
constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;

struct Fnv1a {
  std::uint64_t hash = kFnvOffset;
  void add(std::string_view text) {
    for (unsigned char byte : text)
      mix(byte);
    mix(0xFF);
  }
  void mix(unsigned char byte) {
    hash ^= byte;
    hash *= kFnvPrime;
  }
};

boost::json::array string_array(const std::vector<std::string>& items) {
  boost::json::array array;
  for (const auto& item : items)
    array.emplace_back(item);
  return array;
}

boost::json::value optional_integer(const std::optional<std::int64_t>& value) {
  return value ? boost::json::value(*value) : boost::json::value(nullptr);
}

boost::json::object registration_body(const std::string& target_id, const std::string& token,
                                      const app_state::SupplierDefinition& supplier,
                                      const std::string& provider_type,
                                      const std::optional<std::string>& model,
                                      const std::vector<std::string>& models,
                                      const ZelmResolvedCapability& capability,
                                      const std::map<std::string, ZelmResolvedCapability>& map,
                                      const std::string& policy) {
  boost::json::object per_model;
  for (const auto& [key, resolved] : map)
    per_model[key] = zelm_model_capability_json(resolved);
  boost::json::object body;
  body["targetId"] = target_id;
  body["bearerToken"] = token;
  body["supplierId"] = supplier.id;
  body["providerType"] = provider_type;
  body["baseUrl"] = supplier.base_url;
  body["wireApi"] = kChatCompletionsWireApi;
  body["upstreamBearerToken"] = supplier.experimental_bearer_token;
  body["requiresDadeZeAuth"] = supplier.requires_dadeze_auth;
  body["model"] = model ? boost::json::value(*model) : boost::json::value(nullptr);
  body["models"] = string_array(models);
  body["capability"] = capability.capability;
  body["inputModalities"] = string_array(capability.input_modalities);
  body["toolCalling"] = capability.tool_calling;
  body["supportsUrlImages"] = capability.supports_url_images;
  body["supportsBase64Images"] = capability.supports_base64_images;
  body["modelCapabilities"] = std::move(per_model);
  body["capabilitySource"] = capability.source;
  body["unsupportedMultimodalPolicy"] = policy;
  return body;
}

}  // namespace

std::string sanitize_zelm_id_segment(std::string_view text) {
  if (text.empty()) return "unknown";
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_';
    out.push_back(kept ? static_cast<char>(c) : '-');
    ++i;
    // One "-" per character, however many bytes it takes.
    if (c >= 0x80) {
      while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
        ++i;
    }
  }
  return out;
}

std::optional<std::string> zelm_effective_model(
    const app_state::ProviderDefinition& provider,
    const app_state::ZelmSupplierSidecarConfig& config) {
  if (auto own = trim_optional_string(config.model)) return own;
  return trim_optional_string(provider.model);
}

std::vector<std::string> build_zelm_target_models(
    const app_state::ProviderDefinition& provider,
    const app_state::ZelmSupplierSidecarConfig& config) {
  std::vector<std::string> models;
  if (!config.models.empty()) {
    models = config.models;
  } else if (auto model = zelm_effective_model(provider, config)) {
    models.push_back(*model);
  }
  if (auto subagent = zelm_subagent_preferred_model(config)) {
    if (std::ranges::find(models, *subagent) == models.end()) models.push_back(*subagent);
  }
  return models;
}

std::map<std::string, ZelmResolvedCapability> build_zelm_model_capability_map(
    const std::vector<std::string>& models, const app_state::ZelmRuntimeConfig& runtime,
    const app_state::ZelmSupplierSidecarConfig& config, const std::string& provider_type) {
  std::map<std::string, ZelmResolvedCapability> map;
  for (const auto& entry : models) {
    const auto trimmed = text::trim_white_space(entry);
    if (trimmed.empty()) continue;
    map[text::to_ascii_lower(trimmed)] =
        resolve_zelm_model_capability(runtime, config, provider_type, std::string(trimmed));
  }
  return map;
}

std::string zelm_target_id(const app_state::ProviderDefinition& provider,
                           const app_state::SupplierDefinition& supplier,
                           const app_state::ZelmRuntimeConfig& runtime,
                           const app_state::ZelmSupplierSidecarConfig& config,
                           std::string_view provider_type, const std::vector<std::string>& models,
                           const ZelmResolvedCapability& capability) {
  Fnv1a digest;
  digest.add(provider.id);
  digest.add(supplier.id);
  digest.add(provider_type);
  digest.add(supplier.base_url);
  digest.add(supplier.requires_dadeze_auth ? "true" : "false");
  digest.add(zelm_effective_model(provider, config).value_or(""));
  digest.add(capability.capability);
  digest.add(effective_unsupported_multimodal_policy(runtime, config));
  std::string joined;
  for (std::size_t i = 0; i < models.size(); ++i) {
    if (i > 0) joined.push_back('\n');
    joined += models[i];
  }
  digest.add(joined);
  return fmt::format("supplier-{}__provider-{}__{:016x}", sanitize_zelm_id_segment(supplier.id),
                     sanitize_zelm_id_segment(provider.id), digest.hash);
}

boost::json::object zelm_model_capability_json(const ZelmResolvedCapability& capability) {
  boost::json::object entry;
  entry["inputModalities"] = string_array(capability.input_modalities);
  entry["toolCalling"] = capability.tool_calling;
  entry["supportsUrlImages"] = capability.supports_url_images;
  entry["supportsBase64Images"] = capability.supports_base64_images;
  entry["contextWindow"] = optional_integer(capability.context_window);
  entry["capability"] = capability.capability;
  entry["capabilitySource"] = capability.source;
  return entry;
}

asio::awaitable<std::expected<ZelmTargetRegistration, std::string>> register_zelm_target(
    const ZelmHost& host, const ZelmSidecarEndpoint& endpoint,
    const app_state::ZelmRuntimeConfig& runtime, const app_state::ProviderDefinition& provider,
    const app_state::SupplierDefinition& supplier,
    const app_state::ZelmSupplierSidecarConfig& config) {
  const auto provider_type = trim_optional_string(config.provider_type);
  if (!provider_type) {
    co_return std::unexpected(fmt::format(
        "Zelm supplier `{}` is enabled but providerType is not configured", supplier.name));
  }
  ZelmTargetRegistration registration;
  registration.models = build_zelm_target_models(provider, config);
  const auto model = zelm_effective_model(provider, config);
  registration.capability = resolve_zelm_model_capability(runtime, config, provider_type, model);
  registration.model_capabilities =
      build_zelm_model_capability_map(registration.models, runtime, config, *provider_type);
  registration.target_id = zelm_target_id(provider, supplier, runtime, config, *provider_type,
                                          registration.models, registration.capability);
  registration.bearer_token = host.runtime->with_state([&](ZelmRuntimeState& state) {
    auto found = state.target_tokens.find(registration.target_id);
    if (found == state.target_tokens.end()) {
      found = state.target_tokens.emplace(registration.target_id, random_uuid_v4()).first;
    }
    return found->second;
  });
  registration.base_url = std::string(without_trailing_slashes(endpoint.base_url)) + "/zazava";
  registration.body = registration_body(registration.target_id, registration.bearer_token, supplier,
                                        *provider_type, model, registration.models,
                                        registration.capability, registration.model_capabilities,
                                        effective_unsupported_multimodal_policy(runtime, config));

  net::HttpClientRequest request;
  request.method = "POST";
  request.url =
      std::string(without_trailing_slashes(endpoint.base_url)) + std::string(kTargetsRoute);
  request.body = boost::json::serialize(registration.body);
  request.total_timeout = host.timings.admin_call;
  request.connect_timeout = host.timings.admin_call;
  auto answer = co_await send_admin_request(host, endpoint, std::move(request));
  if (!answer) {
    co_return std::unexpected(
        fmt::format("failed to register Zelm target: {}", answer.error().text));
  }
  if (answer->status != 200) {
    co_return std::unexpected(log::redact_log_text(
        fmt::format("failed to register Zelm target `{}`: HTTP {} {}", registration.target_id,
                    status_with_reason(answer->status), answer->body)));
  }
  host.runtime->with_state([&](ZelmRuntimeState& state) {
    state.registered_target_ids.insert(registration.target_id);
    state.status.target_count = state.registered_target_ids.size();
  });
  co_return registration;
}

}  // namespace zazava::zelm_client
