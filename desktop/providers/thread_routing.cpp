#include "desktop/providers/thread_routing.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "common/text/unicode_text.h"
#include "common/util/clock.h"
#include "desktop/agent/runtime/service_tiers.h"

namespace zazava::providers {
namespace {

std::optional<std::string> trimmed_optional(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return text::trim_to_optional(std::string_view(*text));
}

std::string route_key(const ThreadRoutingEntry& entry) {
  return fmt::format("{}::{}", entry.workspace_id, entry.thread_id);
}

// One entry's field rules. `lenient` clears a bad tier or override instead
// of failing. Returns whether anything changed.
std::expected<bool, std::string> normalize_entry(ThreadRoutingEntry& entry, bool lenient) {
  bool changed = false;
  auto set_text = [&](std::string& field) {
    std::string trimmed(text::trim_white_space(field));
    if (trimmed != field) {
      field = std::move(trimmed);
      changed = true;
    }
  };
  auto set_optional = [&](std::optional<std::string>& field, std::optional<std::string> value) {
    if (value != field) {
      field = std::move(value);
      changed = true;
    }
  };
  set_text(entry.thread_id);
  set_text(entry.workspace_id);
  set_text(entry.provider_id);
  set_text(entry.supplier_id);
  set_optional(entry.session_profile_id, trimmed_optional(entry.session_profile_id));
  set_optional(entry.model_id, trimmed_optional(entry.model_id));
  set_optional(entry.reasoning_effort, agent::lowercase_trimmed(entry.reasoning_effort));

  auto tier = normalize_routing_service_tier(entry.service_tier);
  if (!tier && !lenient) return std::unexpected(tier.error());
  set_optional(entry.service_tier, tier ? std::move(*tier) : std::nullopt);
  auto override_text = normalize_routing_override(entry.real_provider_override);
  if (!override_text && !lenient) return std::unexpected(override_text.error());
  set_optional(entry.real_provider_override,
               override_text ? std::move(*override_text) : std::nullopt);

  changed |= canonicalize_managed_route(entry);
  if (entry.updated_at == 0) {
    entry.updated_at = now_ms();
    changed = true;
  }
  return changed;
}

void sort_newest_first(std::vector<ThreadRoutingEntry>& routes) {
  std::ranges::stable_sort(routes, std::greater<>(), &ThreadRoutingEntry::updated_at);
}

}  // namespace

std::expected<std::optional<std::string>, std::string> normalize_routing_service_tier(
    const std::optional<std::string>& tier) {
  auto lowered = agent::lowercase_trimmed(tier);
  if (!lowered) return std::nullopt;
  if (*lowered == "fast" || *lowered == "priority") return std::string("fast");
  if (*lowered == "scale" || *lowered == "flex") return std::string("scale");
  if (*lowered == "default") return std::string("default");
  return std::unexpected(fmt::format("thread routing service tier 非法: {}", *lowered));
}

std::expected<std::optional<std::string>, std::string> normalize_routing_override(
    const std::optional<std::string>& override_text) {
  auto trimmed = trimmed_optional(override_text);
  if (!trimmed) return std::nullopt;
  if (*trimmed == "codex") return trimmed;
  return std::unexpected(
      fmt::format("thread routing override `{}` 非法，当前仅支持 codex", *trimmed));
}

bool canonicalize_managed_route(ThreadRoutingEntry& entry) {
  std::string_view provider = text::trim_white_space(entry.provider_id);
  std::string_view supplier = text::trim_white_space(entry.supplier_id);
  const bool gateway = provider == kManagedGatewayProviderId ||
                       is_reserved_gateway_name(provider) || is_builtin_gateway_label(supplier) ||
                       supplier == kManagedGatewaySupplierId;
  if (!gateway) return false;
  const std::string canonical = managed_gateway_session_profile_id();
  const bool already = entry.provider_id == kManagedGatewayProviderId &&
                       entry.supplier_id == kManagedGatewaySupplierId &&
                       entry.session_profile_id == canonical;
  entry.provider_id = std::string(kManagedGatewayProviderId);
  entry.supplier_id = std::string(kManagedGatewaySupplierId);
  entry.session_profile_id = canonical;
  return !already;
}

bool is_known_provider_id(const IdSet& known, std::string_view id) {
  return id == kManagedGatewayProviderId || known.contains(id);
}

bool is_known_supplier_id(const IdSet& known, std::string_view id) {
  return id == kManagedGatewaySupplierId || known.contains(id);
}

bool normalize_thread_routing_store(std::vector<ThreadRoutingEntry>& routes,
                                    const IdSet& known_providers, const IdSet& known_suppliers) {
  bool changed = false;
  for (auto& entry : routes)
    changed |= *normalize_entry(entry, /*lenient=*/true);

  const auto before = routes.size();
  std::erase_if(routes, [&](const ThreadRoutingEntry& entry) {
    return entry.thread_id.empty() || entry.workspace_id.empty() ||
           !is_known_provider_id(known_providers, entry.provider_id) ||
           !is_known_supplier_id(known_suppliers, entry.supplier_id);
  });
  std::set<std::string> seen;
  std::erase_if(routes, [&](const ThreadRoutingEntry& entry) {
    return !seen.insert(route_key(entry)).second;
  });
  changed |= routes.size() != before;

  auto triples = [&] {
    std::vector<std::tuple<std::string, std::string, std::uint64_t>> out;
    for (const auto& entry : routes)
      out.emplace_back(entry.workspace_id, entry.thread_id, entry.updated_at);
    return out;
  };
  const auto unsorted = triples();
  sort_newest_first(routes);
  changed |= triples() != unsorted;
  return changed;
}

std::expected<std::vector<ThreadRoutingEntry>, std::string> validate_thread_routing_store(
    std::vector<ThreadRoutingEntry> routes, const IdSet& known_providers,
    const IdSet& known_suppliers) {
  std::set<std::string> seen;
  for (auto& entry : routes) {
    if (auto normalized = normalize_entry(entry, /*lenient=*/false); !normalized) {
      return std::unexpected(normalized.error());
    }
    if (entry.thread_id.empty())
      return std::unexpected(std::string("thread routing thread_id 不能为空"));
    if (entry.workspace_id.empty()) {
      return std::unexpected(std::string("thread routing workspace_id 不能为空"));
    }
    if (!is_known_provider_id(known_providers, entry.provider_id)) {
      return std::unexpected(fmt::format("thread `{}` 绑定了不存在的 provider `{}`",
                                         entry.thread_id, entry.provider_id));
    }
    if (!is_known_supplier_id(known_suppliers, entry.supplier_id)) {
      return std::unexpected(fmt::format("thread `{}` 绑定了不存在的 supplier `{}`",
                                         entry.thread_id, entry.supplier_id));
    }
    if (!seen.insert(route_key(entry)).second) {
      return std::unexpected(fmt::format("thread `{}` 在 routing store 中重复", entry.thread_id));
    }
  }
  sort_newest_first(routes);
  return routes;
}

}  // namespace zazava::providers
