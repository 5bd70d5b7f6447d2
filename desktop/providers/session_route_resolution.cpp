#include "desktop/providers/session_route_resolution.h"

#include <fmt/format.h>

#include "common/text/unicode_text.h"
#include "desktop/agent/runtime/provider_config_overrides.h"
#include "desktop/agent/runtime/session_profile_rules.h"
#include "desktop/providers/base_url_credentials.h"
#include "desktop/providers/provider_ids.h"

namespace zazava::providers {
namespace {

std::optional<std::string> trimmed(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return text::trim_to_optional(std::string_view(*text));
}

agent::SessionRuntime plain_runtime() {
  agent::SessionRuntime runtime;
  runtime.route_key = std::string(kDefaultProfileId);
  runtime.profile = agent::default_codex_profile();
  return runtime;
}

std::optional<std::string_view> view(const std::optional<std::string>& text) {
  return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

// A credential in any `...base_url` override among `args`.
std::optional<std::string> base_url_override_credential(const agent::ConfigArgs& args) {
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] != "-c") continue;
    std::string_view item = args[i + 1];
    const auto eq = item.find('=');
    if (eq == std::string_view::npos) continue;
    if (!text::trim_white_space(item.substr(0, eq)).ends_with("base_url")) continue;
    if (auto credential = base_url_credential(
            agent::decode_toml_value_text(text::trim_white_space(item.substr(eq + 1)))))
      return credential;
  }
  return std::nullopt;
}

std::expected<agent::SessionRuntime, std::string> provider_route(
    const app_state::ProviderDefinition& provider, const RouteStores& stores,
    const std::optional<std::string>& supplier_id) {
  std::string chosen;
  if (auto wanted = trimmed(supplier_id)) {
    chosen = std::move(*wanted);
  } else if (provider.default_supplier_id) {
    chosen = *provider.default_supplier_id;
  } else {
    return std::unexpected(fmt::format("provider `{}` 尚未绑定默认 supplier", provider.name));
  }
  const app_state::SupplierDefinition* supplier = nullptr;
  for (const auto& candidate : stores.suppliers) {
    if (candidate.id == chosen) {
      supplier = &candidate;
      break;
    }
  }
  if (supplier == nullptr) {
    return std::unexpected(
        fmt::format("provider `{}` 当前选择的 supplier 不存在: {}", provider.name, chosen));
  }
  // The id becomes a segment of the agent's configuration key path; a
  // record stored before ids were checked must not reach other keys.
  if (!is_config_key_safe_id(text::trim_white_space(provider.id))) {
    return std::unexpected(
        fmt::format("provider id `{}` 非法，只允许字母、数字、_ 和 -", provider.id));
  }
  agent::SessionRuntime runtime;
  runtime.route_key = managed_session_profile_id(provider.id, supplier->id);
  auto launch =
      agent::apply_runtime_config_overrides(provider, *supplier, runtime.route_key, provider.name);
  // Nor may a base URL stored before credentials in it were refused (the
  // supplier's, or one among the provider's extra overrides) reach the
  // agent's command line.
  if (auto credential = base_url_override_credential(launch.profile.config_args)) {
    return std::unexpected(base_url_credential_error(supplier->name, *credential));
  }
  runtime.profile = std::move(launch.profile);
  runtime.launch_env = std::move(launch.env);
  runtime.provider_id = provider.id;
  runtime.supplier_id = supplier->id;
  runtime.model = trimmed(provider.model);
  runtime.model_reasoning_effort = provider.model_reasoning_effort;
  runtime.preferred_auth_method = provider.preferred_auth_method;
  runtime.service_tier = provider.service_tier;
  // A window below zero means nothing to the agent; the runtime keeps none.
  if (provider.model_context_window && *provider.model_context_window >= 0) {
    runtime.model_context_window = static_cast<std::uint64_t>(*provider.model_context_window);
  }
  runtime.disable_response_storage = provider.disable_response_storage;
  runtime.extra_args = provider.extra_args;
  return runtime;
}

}  // namespace

std::expected<agent::SessionRuntime, std::string> resolve_session_route(
    const RouteStores& stores, std::optional<std::string_view> profile_id,
    const std::optional<std::string>& supplier_id,
    const std::optional<std::string>& real_provider_override) {
  if (auto override_id = trimmed(real_provider_override)) {
    if (*override_id != "codex") {
      return std::unexpected(
          fmt::format("real provider override `{}` 非法，当前仅支持 codex", *override_id));
    }
    agent::SessionRuntime runtime = plain_runtime();
    runtime.real_provider_override = "codex";
    return runtime;
  }

  std::string selection(profile_id ? text::trim_white_space(*profile_id) : std::string_view());
  if (selection.empty()) selection = std::string(kDefaultProfileId);
  if (selection == kDefaultProfileId) return plain_runtime();

  if (agent::is_managed_gateway_route(selection, view(supplier_id))) {
    for (const auto& supplier : stores.suppliers) {
      if (supplier.id == kManagedGatewaySupplierId) {
        return agent::build_managed_gateway_runtime(supplier);
      }
    }
    return std::unexpected(std::string("内置账号网关 supplier 不存在"));
  }

  for (const auto& provider : stores.providers) {
    if (provider.id == selection) return provider_route(provider, stores, supplier_id);
  }

  for (const auto& profile : stores.launch_profiles) {
    if (profile.id != selection) continue;
    if (auto credential = base_url_override_credential(profile.config_args)) {
      return std::unexpected(base_url_credential_error(profile.label, *credential));
    }
    agent::SessionRuntime runtime;
    runtime.route_key = profile.id;
    runtime.profile = profile;
    runtime.provider_id = selection;
    return runtime;
  }
  return std::unexpected("unknown provider profile: " + selection);
}

}  // namespace zazava::providers
