#include "desktop/providers/legacy_provider_migration.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "common/text/unicode_text.h"
#include "common/util/clock.h"
#include "desktop/providers/provider_ids.h"
#include "desktop/providers/provider_profiles.h"
#include "desktop/providers/store_validation.h"

namespace zazava::providers {
namespace {

bool is_blank(std::string_view text) {
  return text::trim_white_space(text).empty();
}

// The text itself (untrimmed) when it is present and not blank.
std::optional<std::string> non_blank(const std::optional<std::string>& text) {
  if (text && !is_blank(*text)) return text;
  return std::nullopt;
}

// A signed decimal with an optional sign and nothing else: "200k", " 1" and
// values out of range give none.
std::optional<std::int64_t> parse_context_window(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  std::string_view digits = *text;
  // from_chars takes a "-" but no "+"; a "+" must be followed by a digit.
  if (digits.front() == '+') {
    digits.remove_prefix(1);
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
  }
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// The overrides that the provider's and the supplier's own fields take, so
// that they are not carried again as extra arguments.
IdSet fixed_override_keys(std::string_view provider_key, std::string_view linked_key) {
  IdSet keys = {"model_provider",          "model",        "model_reasoning_effort",
                "preferred_auth_method",   "service_tier", "model_context_window",
                "disable_response_storage"};
  for (std::string_view key : {linked_key, provider_key}) {
    for (std::string_view option :
         {"name", "wire_api", "requires_dadeze_auth", "base_url", "experimental_bearer_token"}) {
      keys.insert(fmt::format("model_providers.{}.{}", key, option));
    }
  }
  return keys;
}

}  // namespace

bool provider_payloads_have_supplier_fields(
    const std::vector<ProviderPayloadDefinition>& payloads) {
  return std::ranges::any_of(payloads, [](const ProviderPayloadDefinition& entry) {
    return !is_blank(entry.base_url) || !is_blank(entry.wire_api) ||
           !is_blank(entry.experimental_bearer_token) || entry.requires_dadeze_auth;
  });
}

ProviderAndSupplierStores split_provider_store_payload(const ProviderStorePayload& payload) {
  const std::uint64_t now = now_ms();
  ProviderAndSupplierStores stores;
  stores.providers.active_id = payload.active_id;
  for (const ProviderPayloadDefinition& entry : payload.providers) {
    const std::uint64_t created_at = entry.created_at != 0 ? entry.created_at : now;

    app_state::ProviderDefinition provider;
    provider.id = entry.id;
    provider.name = entry.name;
    provider.default_supplier_id = entry.id;
    provider.created_at = created_at;
    stores.providers.providers.push_back(std::move(provider));

    app_state::SupplierDefinition supplier;
    supplier.id = entry.id;
    supplier.name = entry.name;
    supplier.base_url = entry.base_url;
    supplier.wire_api = is_blank(entry.wire_api) ? "responses" : entry.wire_api;
    supplier.requires_dadeze_auth = entry.requires_dadeze_auth;
    supplier.experimental_bearer_token = entry.experimental_bearer_token;
    supplier.created_at = created_at;
    supplier.updated_at = now;
    stores.suppliers.suppliers.push_back(std::move(supplier));
  }
  return stores;
}

std::optional<LaunchProfileProvider> provider_from_launch_profile(
    const settings::ProviderProfile& profile) {
  if (profile.id == kDefaultProfileId) return std::nullopt;
  const std::uint64_t now = now_ms();
  const agent::ConfigArgs& args = profile.config_args;

  std::string provider_key;
  if (auto runtime = non_blank(profile.runtime_model_provider)) {
    provider_key = std::move(*runtime);
  } else if (auto linked = non_blank(profile.linked_model_provider)) {
    provider_key = std::move(*linked);
  } else {
    provider_key = ascii_slug(profile.label, "provider");
  }
  const std::string linked_key = non_blank(profile.linked_model_provider).value_or(provider_key);
  auto scoped = [&](std::string_view option) {
    return find_model_provider_config_value(args, provider_key, linked_key, option);
  };
  auto option = [&](std::string_view key) { return find_provider_profile_option(args, key); };

  LaunchProfileProvider result;
  app_state::ProviderDefinition& provider = result.provider;
  provider.id = profile.id;
  provider.name = linked_key;
  provider.description = profile.description;
  provider.launcher_name = profile.launcher_name;
  provider.default_supplier_id = profile.id;
  provider.model = profile.model ? profile.model : option("model");
  provider.model_reasoning_effort =
      profile.reasoning_effort ? profile.reasoning_effort : option("model_reasoning_effort");
  provider.preferred_auth_method = option("preferred_auth_method");
  provider.service_tier = option("service_tier");
  provider.model_context_window = parse_context_window(option("model_context_window"));
  provider.disable_response_storage = option("disable_response_storage") == "true";
  provider.extra_args =
      collect_extra_config_args(args, fixed_override_keys(provider_key, linked_key));
  provider.created_at = now;

  app_state::SupplierDefinition& supplier = result.supplier;
  supplier.id = profile.id;
  supplier.name = linked_key;
  supplier.base_url = scoped("base_url").value_or("");
  supplier.wire_api = scoped("wire_api").value_or("responses");
  const auto requires_auth = scoped("requires_dadeze_auth");
  supplier.requires_dadeze_auth = !requires_auth || *requires_auth == "true";
  supplier.experimental_bearer_token = scoped("experimental_bearer_token").value_or("");
  supplier.created_at = now;
  supplier.updated_at = now;
  return result;
}

std::optional<ProviderAndSupplierStores> import_launch_profile_providers(
    const settings::AppSettings& settings) {
  ProviderAndSupplierStores stores;
  for (const settings::ProviderProfile& profile : settings.provider_profiles) {
    auto converted = provider_from_launch_profile(profile);
    if (!converted) continue;
    stores.providers.providers.push_back(std::move(converted->provider));
    stores.suppliers.suppliers.push_back(std::move(converted->supplier));
  }
  if (stores.providers.providers.empty()) return std::nullopt;
  sort_by_lowercase_name(stores.providers.providers);
  sort_by_lowercase_name(stores.suppliers.suppliers);
  const auto& providers = stores.providers.providers;
  if (settings.default_profile_id &&
      std::ranges::any_of(providers, [&](const app_state::ProviderDefinition& provider) {
        return provider.id == *settings.default_profile_id;
      })) {
    stores.providers.active_id = settings.default_profile_id;
  }
  return stores;
}

}  // namespace zazava::providers
