#include "desktop/agent/runtime/provider_config_overrides.h"

#include <fmt/format.h>

#include <limits>

#include "common/text/unicode_text.h"
#include "common/util/clock.h"
#include "desktop/agent/runtime/runtime_model_catalog.h"

namespace zazava::agent {
namespace {

bool blank(const std::optional<std::string>& text) {
  return !text || text::trim_white_space(*text).empty();
}

std::string service_tier_value(const std::string& tier) {
  if (tier == "fast") return "priority";
  if (tier == "scale") return "flex";
  return tier;
}

}  // namespace

std::int64_t auto_compact_token_limit(std::int64_t base) {
  std::int64_t product = 0;
  if (__builtin_mul_overflow(base, std::int64_t{70}, &product)) {
    product = base > 0 ? std::numeric_limits<std::int64_t>::max()
                       : std::numeric_limits<std::int64_t>::min();
  }
  std::int64_t limit = product / 100;
  return limit <= 0 ? 1 : limit;
}

std::optional<std::int64_t> known_model_context_window(std::string_view model) {
  return lookup_model_catalog_models(model);
}

std::string provider_token_env_name(std::string_view provider_id) {
  std::string name = "ZAZAVA_PROVIDER_TOKEN_";
  for (char c : provider_id) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    name.push_back(alnum ? static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c) : '_');
  }
  return name;
}

void hide_launch_env_from_agent_tools(ConfigArgs& args,
                                      const std::map<std::string, std::string>& env) {
  for (const auto& [name, value] : env)
    push_config_arg(args, "shell_environment_policy.set." + name, "\"\"");
}

void provider_model_config_overrides(ConfigArgs& args,
                                     const app_state::ProviderDefinition& provider) {
  if (!blank(provider.model)) push_config_string(args, "model", *provider.model);
  if (!blank(provider.model_reasoning_effort)) {
    push_config_string(args, "model_reasoning_effort", *provider.model_reasoning_effort);
  }
  if (!blank(provider.preferred_auth_method)) {
    push_config_string(args, "preferred_auth_method", *provider.preferred_auth_method);
  }
  if (!blank(provider.service_tier)) {
    push_config_string(args, "service_tier", service_tier_value(*provider.service_tier));
  }
  if (provider.model_context_window) {
    push_config_arg(args, "model_context_window",
                    fmt::format("{}", *provider.model_context_window));
  }
  std::optional<std::int64_t> configured;
  if (provider.model_context_window && *provider.model_context_window > 0) {
    configured = provider.model_context_window;
  }
  std::optional<std::int64_t> catalog;
  if (!blank(provider.model)) catalog = known_model_context_window(*provider.model);
  std::optional<std::int64_t> base = configured;
  if (catalog && (!base || *catalog < *base)) base = catalog;
  if (base) {
    push_config_arg(args, "model_auto_compact_token_limit",
                    fmt::format("{}", auto_compact_token_limit(*base)));
  }
  if (provider.disable_response_storage) push_config_arg(args, "disable_response_storage", "true");
  for (const auto& extra : provider.extra_args) {
    auto key = text::trim_white_space(extra.key);
    auto value = text::trim_white_space(extra.value);
    if (key.empty() || value.empty()) continue;
    push_config_arg(args, key, toml_value_from_text(value));
  }
}

LaunchProfile apply_runtime_config_overrides(const app_state::ProviderDefinition& provider,
                                             const app_state::SupplierDefinition& supplier,
                                             std::string profile_id,
                                             std::string_view display_name) {
  std::optional<std::string> model = text::trim_to_optional(
      provider.model ? std::optional<std::string_view>(*provider.model) : std::nullopt);
  app_state::ProviderDefinition working = provider;
  working.model = model;
  const std::string id(text::trim_white_space(provider.id));
  const std::string prefix = fmt::format("model_providers.{}.", id);

  LaunchProfile launch;
  settings::ProviderProfile& profile = launch.profile;
  profile.id = std::move(profile_id);
  profile.label = provider.name;
  profile.description = provider.description;
  profile.runtime_model_provider = id;
  profile.linked_model_provider = id;
  profile.model = model;
  profile.reasoning_effort = provider.model_reasoning_effort;

  ConfigArgs& args = profile.config_args;
  push_config_string(args, "model_provider", id);
  provider_model_config_overrides(args, working);
  push_config_string(args, prefix + "name", display_name);
  push_supplier_config_args(args, launch.env, id, supplier);
  return launch;
}

void push_supplier_config_args(ConfigArgs& args, std::map<std::string, std::string>& env,
                               std::string_view provider_key,
                               const app_state::SupplierDefinition& supplier) {
  const std::string prefix = fmt::format("model_providers.{}.", provider_key);
  push_config_string(args, prefix + "wire_api", supplier.wire_api);
  // This agent version has no `requires_dadeze_auth` setting (it would only
  // warn about an unknown key), so the flag is not passed on.
  if (!text::trim_white_space(supplier.base_url).empty()) {
    push_config_string(args, prefix + "base_url", supplier.base_url);
  }
  if (!text::trim_white_space(supplier.experimental_bearer_token).empty()) {
    const std::string variable = provider_token_env_name(provider_key);
    push_config_string(args, prefix + "env_key", variable);
    env[variable] = supplier.experimental_bearer_token;
  }
}

SessionRuntime build_managed_gateway_runtime(const app_state::SupplierDefinition& supplier) {
  app_state::ProviderDefinition provider;
  provider.id = std::string(kManagedGatewayProviderId);
  provider.name = "AccountGateway";
  provider.description = "Managed by Zazava Account Gateway.";
  provider.default_supplier_id = std::string(kManagedGatewaySupplierId);
  provider.created_at = now_ms();

  SessionRuntime runtime;
  runtime.route_key = fmt::format("managed::{}::{}", provider.id, supplier.id);
  auto launch = apply_runtime_config_overrides(provider, supplier, runtime.route_key, "DadeZE");
  runtime.profile = std::move(launch.profile);
  runtime.launch_env = std::move(launch.env);
  runtime.provider_id = provider.id;
  runtime.supplier_id = supplier.id;
  return runtime;
}

}  // namespace zazava::agent
