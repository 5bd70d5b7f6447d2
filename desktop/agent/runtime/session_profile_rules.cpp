#include "desktop/agent/runtime/session_profile_rules.h"

#include <array>
#include <vector>

#include "common/text/unicode_text.h"
#include "desktop/agent/runtime/provider_config_overrides.h"

namespace zazava::agent {
namespace {

constexpr std::array<std::string_view, 4> kGatewayLabels = {
    "内置网关", "内置账号网关", "Codex Account Gateway", "Built-in Account Gateway"};

bool is_gateway_alias(std::string_view text) {
  return text::to_ascii_lower(text) == "accountgateway";
}

}  // namespace

std::string resolve_default_profile_id(std::optional<std::string_view> requested,
                                       const std::optional<std::string>& workspace_default,
                                       const std::optional<std::string>& settings_default) {
  if (requested) {
    auto trimmed = text::trim_white_space(*requested);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  if (workspace_default) return *workspace_default;
  if (settings_default) return *settings_default;
  return std::string(kDefaultProfileId);
}

bool is_managed_gateway_route(std::optional<std::string_view> profile_id,
                              std::optional<std::string_view> supplier_id) {
  if (profile_id) {
    auto p = text::trim_white_space(*profile_id);
    if (p == kManagedGatewayProviderId || is_gateway_alias(p)) return true;
  }
  if (supplier_id) {
    auto s = text::trim_white_space(*supplier_id);
    if (s == kManagedGatewaySupplierId) return true;
    for (auto label : kGatewayLabels) {
      if (s == label) return true;
    }
  }
  return false;
}

std::string effective_session_profile_id(std::string_view fallback,
                                         std::optional<std::string_view> requested) {
  if (!requested) return std::string(fallback);
  std::string_view r = text::trim_white_space(*requested);
  if (r.empty() || r == kManagedGatewayProviderId || is_gateway_alias(r))
    return std::string(fallback);
  constexpr std::string_view kManaged = "managed::";
  if (r.starts_with(kManaged)) {
    std::string_view rest = r.substr(kManaged.size());
    auto sep = rest.find("::");
    std::string_view first = text::trim_white_space(rest.substr(0, sep));
    std::string_view second;
    if (sep != std::string_view::npos) {
      std::string_view tail = rest.substr(sep + 2);
      second = text::trim_white_space(tail.substr(0, tail.find("::")));
    }
    if (is_gateway_alias(first)) return std::string(fallback);
    if (second == kManagedGatewaySupplierId) {
      return first == kManagedGatewayProviderId ? std::string(r) : std::string(fallback);
    }
  }
  return std::string(r);
}

bool is_detached_session_key(std::string_view key) {
  auto trimmed = text::trim_white_space(key);
  return trimmed.size() >= 10 && trimmed.starts_with("detached::");
}

bool is_tab_session_key(std::string_view key) {
  auto trimmed = text::trim_white_space(key);
  for (std::string_view prefix :
       {std::string_view("attached::tab::"), std::string_view("detached::tab::")}) {
    if (trimmed.size() > prefix.size() && trimmed.starts_with(prefix)) return true;
  }
  return false;
}

std::string codex_process_label(std::string_view workspace_id, std::string_view profile_id) {
  std::string label(workspace_id);
  label += "::";
  label += profile_id;
  return label;
}

}  // namespace zazava::agent
