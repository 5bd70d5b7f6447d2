#include "desktop/zelm_client/runtime_profile.h"

// g++ 12 misreads the frame of long coroutines as a new/delete mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <algorithm>

#include <fmt/format.h>

#include "common/text/unicode_text.h"
#include "common/util/clock.h"
#include "desktop/agent/runtime/config_args.h"
#include "desktop/agent/runtime/provider_config_overrides.h"
#include "desktop/zelm_client/sidecar_start.h"
#include "desktop/zelm_client/supplier_lookups.h"
#include "desktop/zelm_client/target_registration.h"

namespace zazava::zelm_client {
namespace {

namespace asio = boost::asio;

constexpr std::string_view kWebSearchKey = "web_search";

template <class T>
const T* find_by_id(const std::vector<T>& items, const std::optional<std::string>& id) {
  if (!id) return nullptr;
  for (const auto& item : items) {
    if (item.id == *id) return &item;
  }
  return nullptr;
}

// The enabled config's normalised provider type of `supplier_id`, if any.
std::optional<std::string> enabled_provider_type(const app_state::ZelmStore& store,
                                                 std::string_view supplier_id) {
  const auto* config = find_supplier_config(store, supplier_id);
  if (config == nullptr || !config->enabled) return std::nullopt;
  return normalize_optional_lowercase(config->provider_type);
}

std::optional<std::string> provider_type_conflict(const app_state::ZelmStore& store,
                                                  const app_state::ProviderDefinition& provider,
                                                  const app_state::SupplierDefinition& supplier) {
  if (!provider.default_supplier_id || *provider.default_supplier_id == supplier.id) {
    return std::nullopt;
  }
  const auto linked = enabled_provider_type(store, *provider.default_supplier_id);
  const auto selected = enabled_provider_type(store, supplier.id);
  if (!linked || !selected || *linked == *selected) return std::nullopt;
  return fmt::format(
      "provider `{}` is linked to Zelm provider type `{}` but selected supplier `{}` uses `{}`; "
      "switch provider and supplier together instead of mixing provider types",
      provider.name, *linked, supplier.name, *selected);
}

void rewrite_route(agent::SessionRuntime& route, const app_state::ProviderDefinition& provider,
                   const app_state::SupplierDefinition& supplier,
                   const app_state::ZelmSupplierSidecarConfig& config,
                   const ZelmTargetRegistration& registration) {
  route.zelm_routed = true;
  route.zelm_child_model = zelm_subagent_preferred_model(config);
  std::string key = provider.id;
  if (auto configured = trim_optional_string(route.profile.runtime_model_provider))
    key = *configured;

  auto& args = route.profile.config_args;
  const std::string prefix = fmt::format("model_providers.{}.", key);
  agent::set_config_arg(args, prefix + "wire_api", agent::toml_string("responses"));
  agent::set_config_arg(
      args, prefix + "base_url",
      agent::toml_string(fmt::format("{}/{}/v1", registration.base_url, registration.target_id)));
  // The target's token reaches the agent through its environment, in the
  // variable the provider's env_key names; other users can read command
  // lines. The supplier's own credential stays with the sidecar.
  const std::string variable = agent::provider_token_env_name(key);
  agent::set_config_arg(args, prefix + "env_key", agent::toml_string(variable));
  if (!supplier.experimental_bearer_token.empty()) {
    std::erase_if(route.launch_env, [&](const auto& entry) {
      return entry.second == supplier.experimental_bearer_token;
    });
  }
  route.launch_env[variable] = registration.bearer_token;
  disable_web_search(args);
}

providers::ManagedCatalogContext catalog_context(const app_state::SupplierDefinition& supplier,
                                                 const ZelmTargetRegistration& registration) {
  providers::ManagedCatalogContext context;
  context.defaults = catalog_model_capability(registration.capability);
  context.model_ids = registration.models;
  auto& catalog = context.supplier.emplace();
  catalog.id = "zelm-catalog-" + registration.target_id;
  catalog.name = fmt::format("Zelm Catalog ({})", supplier.name);
  catalog.base_url = fmt::format("{}/{}/v1", registration.base_url, registration.target_id);
  catalog.wire_api = std::string(kChatCompletionsWireApi);
  catalog.experimental_bearer_token = registration.bearer_token;
  catalog.created_at = supplier.created_at;
  catalog.updated_at = now_ms();
  catalog.requires_dadeze_auth = true;
  for (const auto& [model_key, resolved] : registration.model_capabilities) {
    context.model_capabilities[model_key] = catalog_model_capability(resolved);
  }
  return context;
}

}  // namespace

std::optional<std::string> chat_profile_problem(const std::vector<std::string>& config_args) {
  for (std::size_t i = 0; i + 1 < config_args.size(); ++i) {
    if (config_args[i] != "-c") continue;
    std::string_view item = config_args[i + 1];
    const auto eq = item.find('=');
    if (eq == std::string_view::npos) continue;
    if (!item.substr(0, eq).ends_with(".wire_api")) continue;
    // Values are TOML ("chat/completions" quoted) or bare text.
    const auto value = agent::decode_toml_value_text(text::trim_white_space(item.substr(eq + 1)));
    if (text::trim_white_space(value) == kChatCompletionsWireApi) {
      return std::string(kChatProfileMigrationError);
    }
  }
  return std::nullopt;
}

void disable_web_search(std::vector<std::string>& config_args) {
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < config_args.size();) {
    if (i + 1 < config_args.size() && config_args[i] == "-c") {
      std::string_view item = config_args[i + 1];
      const auto eq = item.find('=');
      if (eq != std::string_view::npos && item.substr(0, eq) == kWebSearchKey) {
        i += 2;
        continue;
      }
    }
    kept.push_back(std::move(config_args[i]));
    ++i;
  }
  kept.emplace_back("-c");
  kept.push_back(fmt::format("{}={}", kWebSearchKey, agent::toml_string("disabled")));
  config_args = std::move(kept);
}

providers::CatalogModelCapabilities catalog_model_capability(
    const ZelmResolvedCapability& resolved) {
  providers::CatalogModelCapabilities capability;
  if (resolved.context_window && *resolved.context_window > 0) {
    capability.context_window = resolved.context_window;
  }
  capability.input_modalities = providers::normalize_input_modalities(resolved.input_modalities);
  capability.shell_command = resolved.tool_calling;
  capability.apply_patch_freeform = resolved.tool_calling;
  capability.supports_url_images = resolved.supports_url_images;
  capability.supports_base64_images = resolved.supports_base64_images;
  return capability;
}

asio::awaitable<std::expected<ZelmRuntimeProfileRewrite, std::string>> prepare_zelm_runtime_profile(
    const ZelmHost& host, agent::SessionRuntime& route,
    const std::vector<app_state::ProviderDefinition>& provider_list,
    const std::vector<app_state::SupplierDefinition>& suppliers) {
  const auto* provider = find_by_id(provider_list, route.provider_id);
  const auto* supplier = find_by_id(suppliers, route.supplier_id);
  if (provider == nullptr || supplier == nullptr) {
    if (auto problem = chat_profile_problem(route.profile.config_args)) {
      co_return std::unexpected(std::move(*problem));
    }
    co_return ZelmRuntimeProfileRewrite{};
  }
  const app_state::ZelmStore store = host.store->copy();
  if (auto conflict = provider_type_conflict(store, *provider, *supplier)) {
    co_return std::unexpected(std::move(*conflict));
  }
  if (!is_chat_completions_supplier(*supplier)) co_return ZelmRuntimeProfileRewrite{};
  if (!store.runtime.enabled) {
    co_return std::unexpected(fmt::format(
        "chat/completions supplier `{}` requires Zelm. Enable Zelm and configure a provider "
        "preset before starting a Codex session.",
        supplier->name));
  }
  auto required = require_zelm_supplier_model(store, *supplier);
  if (!required) co_return std::unexpected(std::move(required.error()));
  // Enabled runtime and a Chat Completions supplier: a config came back.
  const app_state::ZelmSupplierSidecarConfig config = std::move(**required);

  auto endpoint = co_await start_zelm_sidecar(host, store.runtime.auto_start);
  if (!endpoint) co_return std::unexpected(std::move(endpoint.error()));
  auto registration =
      co_await register_zelm_target(host, *endpoint, store.runtime, *provider, *supplier, config);
  if (!registration) co_return std::unexpected(std::move(registration.error()));

  rewrite_route(route, *provider, *supplier, config, *registration);
  ZelmRuntimeProfileRewrite rewrite;
  rewrite.managed_catalog_context = catalog_context(*supplier, *registration);
  rewrite.zelm_managed = true;
  co_return rewrite;
}

}  // namespace zazava::zelm_client
