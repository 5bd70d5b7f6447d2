#include "desktop/providers/store_validation.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <set>

#include "common/text/unicode_text.h"
#include "common/util/clock.h"
#include "desktop/providers/base_url_credentials.h"
#include "desktop/providers/provider_ids.h"

namespace zazava::providers {
namespace {

constexpr std::array<std::string_view, 4> kReasoningEfforts = {"low", "medium", "high", "xhigh"};
constexpr std::array<std::string_view, 2> kAuthMethods = {"oauth", "apikey"};
constexpr std::array<std::string_view, 3> kServiceTiers = {"fast", "scale", "default"};
constexpr std::array<std::string_view, 2> kWireApis = {"responses", "chat/completions"};

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& allowed, std::string_view value) {
  return std::ranges::find(allowed, value) != allowed.end();
}

void trim(std::string& text) {
  text = std::string(text::trim_white_space(text));
}

void trim_optional(std::optional<std::string>& text) {
  if (text) text = text::trim_to_optional(std::string_view(*text));
}

bool is_valid_provider_name(std::string_view name) {
  return std::ranges::all_of(name, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
  });
}

void normalize_provider_fields(app_state::ProviderDefinition& provider) {
  trim(provider.id);
  trim(provider.name);
  trim_optional(provider.description);
  trim_optional(provider.launcher_name);
  trim_optional(provider.default_supplier_id);
  trim_optional(provider.model);
  trim_optional(provider.model_reasoning_effort);
  trim_optional(provider.preferred_auth_method);
  trim_optional(provider.service_tier);
  if (provider.service_tier) {
    std::string tier = text::to_ascii_lower(*provider.service_tier);
    if (tier == "flex") tier = "scale";
    if (tier == "priority") tier = "fast";
    provider.service_tier = std::move(tier);
  }
  std::vector<app_state::ProviderExtraArg> kept;
  for (const auto& arg : provider.extra_args) {
    std::string_view key = text::trim_white_space(arg.key);
    std::string_view value = text::trim_white_space(arg.value);
    if (key.empty() || value.empty()) continue;
    kept.push_back({std::string(key), std::string(value)});
  }
  provider.extra_args = std::move(kept);
  if (provider.created_at == 0) provider.created_at = now_ms();
}

}  // namespace

template <class Record>
void sort_by_lowercase_name(std::vector<Record>& records) {
  std::vector<std::pair<std::string, Record>> keyed;
  keyed.reserve(records.size());
  for (auto& record : records)
    keyed.emplace_back(text::to_unicode_lower(record.name), std::move(record));
  std::ranges::stable_sort(keyed, {},
                           [](const auto& entry) -> const std::string& { return entry.first; });
  records.clear();
  for (auto& entry : keyed)
    records.push_back(std::move(entry.second));
}
template void sort_by_lowercase_name(std::vector<app_state::ProviderDefinition>&);
template void sort_by_lowercase_name(std::vector<app_state::SupplierDefinition>&);

std::expected<app_state::ProviderStore, std::string> normalize_provider_store(
    app_state::ProviderStore store, const std::vector<app_state::SupplierDefinition>& suppliers) {
  std::set<std::string, std::less<>> supplier_ids;
  for (const auto& supplier : suppliers)
    supplier_ids.insert(supplier.id);

  std::erase_if(store.providers, [](const app_state::ProviderDefinition& provider) {
    return text::trim_white_space(provider.id) == kManagedGatewayProviderId;
  });

  std::set<std::string, std::less<>> seen_ids;
  std::set<std::string, std::less<>> seen_names;
  for (auto& provider : store.providers) {
    normalize_provider_fields(provider);
    const std::string& id = provider.id;
    const std::string& name = provider.name;
    if (is_reserved_gateway_name(name)) {
      return std::unexpected(fmt::format("provider `{}` 是内置账号网关保留名称", name));
    }
    if (provider.default_supplier_id == kManagedGatewaySupplierId) {
      return std::unexpected(fmt::format("provider `{}` 不能绑定内置账号网关 supplier", name));
    }
    if (id.empty()) return std::unexpected(std::string("provider id 不能为空"));
    if (is_reserved_gateway_name(id)) {
      return std::unexpected(fmt::format("provider id `{}` 是内置账号网关保留标识", id));
    }
    if (!is_config_key_safe_id(id)) {
      return std::unexpected(fmt::format("provider id `{}` 非法，只允许字母、数字、_ 和 -", id));
    }
    if (name.empty()) return std::unexpected(std::string("provider 名称不能为空"));
    if (!is_valid_provider_name(name)) {
      return std::unexpected(fmt::format("provider `{}` 名称非法，只允许字母、数字、_ 和 -", name));
    }
    if (!seen_ids.insert(id).second) {
      return std::unexpected(fmt::format("存在重复 provider id: {}", id));
    }
    if (!seen_names.insert(text::to_unicode_lower(name)).second) {
      return std::unexpected(fmt::format("存在重复 provider 名称: {}", name));
    }
    if (provider.model_reasoning_effort &&
        !one_of(kReasoningEfforts, *provider.model_reasoning_effort)) {
      return std::unexpected(fmt::format("provider `{}` 的 reasoning effort 非法: {}", name,
                                         *provider.model_reasoning_effort));
    }
    if (provider.preferred_auth_method && !one_of(kAuthMethods, *provider.preferred_auth_method)) {
      return std::unexpected(fmt::format("provider `{}` 的 preferred auth method 非法: {}", name,
                                         *provider.preferred_auth_method));
    }
    if (provider.service_tier && !one_of(kServiceTiers, *provider.service_tier)) {
      return std::unexpected(
          fmt::format("provider `{}` 的 service tier 非法: {}", name, *provider.service_tier));
    }
    if (provider.default_supplier_id && !supplier_ids.contains(*provider.default_supplier_id)) {
      return std::unexpected(fmt::format("provider `{}` 的 default supplier 不存在: {}", name,
                                         *provider.default_supplier_id));
    }
  }
  sort_by_lowercase_name(store.providers);
  if (store.active_id && std::ranges::none_of(store.providers, [&](const auto& p) {
        return p.id == *store.active_id;
      })) {
    store.active_id.reset();
  }
  return store;
}

std::expected<app_state::SupplierStore, std::string> normalize_supplier_store(
    app_state::SupplierStore store) {
  std::erase_if(store.suppliers, [](const app_state::SupplierDefinition& supplier) {
    return text::trim_white_space(supplier.id) == kManagedGatewaySupplierId;
  });
  std::set<std::string, std::less<>> seen_ids;
  std::set<std::string, std::less<>> seen_names;
  for (auto& supplier : store.suppliers) {
    trim(supplier.id);
    trim(supplier.name);
    trim(supplier.base_url);
    trim(supplier.wire_api);
    trim(supplier.experimental_bearer_token);
    if (supplier.created_at == 0) supplier.created_at = now_ms();
    if (supplier.updated_at == 0) supplier.updated_at = now_ms();
    const std::string& name = supplier.name;
    if (supplier.id.empty()) return std::unexpected(std::string("supplier id 不能为空"));
    if (name.empty()) return std::unexpected(std::string("supplier 名称不能为空"));
    if (is_builtin_gateway_label(name)) {
      return std::unexpected(fmt::format("supplier `{}` 是内置账号网关保留名称", name));
    }
    if (supplier.base_url.empty()) {
      return std::unexpected(fmt::format("supplier `{}` 的 base_url 不能为空", name));
    }
    if (auto credential = base_url_credential(supplier.base_url)) {
      return std::unexpected(base_url_credential_error(name, *credential));
    }
    if (!one_of(kWireApis, supplier.wire_api)) {
      return std::unexpected(
          fmt::format("supplier `{}` 的 wire_api 非法: {}", name, supplier.wire_api));
    }
    if (!seen_ids.insert(supplier.id).second) {
      return std::unexpected(fmt::format("存在重复 supplier id: {}", supplier.id));
    }
    if (!seen_names.insert(text::to_unicode_lower(name)).second) {
      return std::unexpected(fmt::format("存在重复 supplier 名称: {}", name));
    }
  }
  sort_by_lowercase_name(store.suppliers);
  return store;
}

}  // namespace zazava::providers
