#include "desktop/providers/provider_ids.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "common/text/unicode_text.h"

namespace zazava::providers {
namespace {

constexpr std::array<std::string_view, 4> kBuiltinGatewayLabels = {
    "内置网关", "内置账号网关", "Codex Account Gateway", "Built-in Account Gateway"};

bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

bool is_builtin_gateway_label(std::string_view text) {
  return std::ranges::find(kBuiltinGatewayLabels, text::trim_white_space(text)) !=
         kBuiltinGatewayLabels.end();
}

bool is_reserved_gateway_name(std::string_view text) {
  return text.size() == kReservedGatewayName.size() &&
         text::to_ascii_lower(text) == kReservedGatewayName;
}

std::string managed_session_profile_id(std::string_view provider_id, std::string_view supplier_id) {
  return fmt::format("managed::{}::{}", provider_id, supplier_id);
}

std::string managed_gateway_session_profile_id() {
  return managed_session_profile_id(kManagedGatewayProviderId, kManagedGatewaySupplierId);
}

bool is_config_key_safe_id(std::string_view id) {
  return !id.empty() &&
         std::ranges::all_of(id, [](char c) { return is_ascii_alnum(c) || c == '_' || c == '-'; });
}

std::string ascii_slug(std::string_view text, std::string_view fallback) {
  std::string slug;
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') {
      slug.push_back(static_cast<char>(c - 'A' + 'a'));
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      slug.push_back(c);
    } else if (slug.empty() || slug.back() != '-') {
      // Every byte of a non-ASCII character lands here, so one character
      // (or a run of them) gives one "-".
      slug.push_back('-');
    }
  }
  const auto first = slug.find_first_not_of('-');
  if (first == std::string::npos) return std::string(fallback);
  return slug.substr(first, slug.find_last_not_of('-') - first + 1);
}

IdSet known_provider_ids(const std::vector<app_state::ProviderDefinition>& providers) {
  IdSet ids;
  for (const auto& provider : providers)
    ids.insert(provider.id);
  ids.emplace(kManagedGatewayProviderId);
  return ids;
}

IdSet known_supplier_ids(const std::vector<app_state::SupplierDefinition>& suppliers) {
  IdSet ids;
  for (const auto& supplier : suppliers)
    ids.insert(supplier.id);
  ids.emplace(kManagedGatewaySupplierId);
  return ids;
}

}  // namespace zazava::providers
