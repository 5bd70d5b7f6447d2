#include "desktop/agent/runtime/route_resolution.h"

#include <fmt/format.h>

#include "common/text/unicode_text.h"
#include "desktop/agent/runtime/provider_config_overrides.h"
#include "desktop/agent/runtime/session_profile_rules.h"

namespace zazava::agent {
namespace {

std::optional<std::string> trimmed(const std::optional<std::string>& text) {
  return text::trim_to_optional(text ? std::optional<std::string_view>(*text) : std::nullopt);
}

}  // namespace

std::expected<SessionRuntime, std::string> resolve_session_route(
    const RouteStores& stores, std::string_view profile_id,
    const std::optional<std::string>& supplier_id,
    const std::optional<std::string>& real_provider_override) {
  const std::string id(text::trim_white_space(profile_id));
  if (auto override_id = trimmed(real_provider_override)) {
    if (*override_id != "codex") {
      return std::unexpected(fmt::format("unsupported real provider override: {}", *override_id));
    }
    SessionRuntime runtime;
    runtime.route_key = std::string(kDefaultProfileId);
    runtime.profile = default_codex_profile();
    runtime.real_provider_override = "codex";
    return runtime;
  }
  if (id.empty() || id == kDefaultProfileId) {
    SessionRuntime runtime;
    runtime.route_key = std::string(kDefaultProfileId);
    runtime.profile = default_codex_profile();
    return runtime;
  }
  for (const auto& provider : stores.providers) {
    if (provider.id != id) continue;
    std::optional<std::string> wanted = trimmed(supplier_id);
    if (!wanted) wanted = trimmed(provider.default_supplier_id);
    if (!wanted) return std::unexpected(fmt::format("provider {} has no supplier", id));
    const app_state::SupplierDefinition* supplier = nullptr;
    for (const auto& candidate : stores.suppliers) {
      if (candidate.id == *wanted) supplier = &candidate;
    }
    if (supplier == nullptr) return std::unexpected(fmt::format("supplier not found: {}", *wanted));
    SessionRuntime runtime;
    runtime.route_key = fmt::format("managed::{}::{}", provider.id, supplier->id);
    auto launch =
        apply_runtime_config_overrides(provider, *supplier, runtime.route_key, provider.name);
    runtime.profile = std::move(launch.profile);
    runtime.launch_env = std::move(launch.env);
    runtime.extra_args = provider.extra_args;
    runtime.provider_id = provider.id;
    runtime.supplier_id = supplier->id;
    runtime.model = runtime.profile.model;
    runtime.service_tier = provider.service_tier;
    runtime.model_reasoning_effort = provider.model_reasoning_effort;
    runtime.preferred_auth_method = provider.preferred_auth_method;
    if (provider.model_context_window && *provider.model_context_window >= 0) {
      runtime.model_context_window = static_cast<std::uint64_t>(*provider.model_context_window);
    }
    runtime.disable_response_storage = provider.disable_response_storage;
    return runtime;
  }
  for (const auto& profile : stores.launch_profiles) {
    if (profile.id != id) continue;
    SessionRuntime runtime;
    runtime.route_key = profile.id;
    runtime.profile = profile;
    runtime.provider_id = profile.id;
    runtime.model = profile.model;
    runtime.model_reasoning_effort = profile.reasoning_effort;
    return runtime;
  }
  return std::unexpected(fmt::format("profile not found: {}", id));
}

}  // namespace zazava::agent
