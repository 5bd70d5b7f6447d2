#include "desktop/agent/runtime/thread_route_rules.h"

#include <fmt/format.h>

#include "common/text/unicode_text.h"
#include "desktop/agent/runtime/session_profile_rules.h"

namespace zazava::agent {
namespace {

std::optional<std::string> trimmed(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto t = text::trim_white_space(*text);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

}  // namespace

std::optional<ThreadRoutingEntry> find_thread_route_entry(
    const std::vector<ThreadRoutingEntry>& routes, std::string_view workspace_id,
    std::string_view thread_id) {
  for (const auto& entry : routes) {
    if (entry.workspace_id == workspace_id && entry.thread_id == thread_id) return entry;
  }
  return std::nullopt;
}

bool thread_route_matches_request(const std::optional<std::string>& profile_id,
                                  const std::optional<std::string>& supplier_id,
                                  const std::optional<std::string>& real_provider_override,
                                  const std::optional<ThreadRoutingEntry>& entry) {
  if (!entry) return false;
  auto profile = trimmed(profile_id);
  auto supplier = trimmed(supplier_id);
  auto override_id = trimmed(real_provider_override);
  if (!profile && !supplier && !override_id) return true;
  if (profile && *profile != text::trim_white_space(entry->provider_id)) return false;
  if (supplier && *supplier != text::trim_white_space(entry->supplier_id)) return false;
  if (override_id && trimmed(entry->real_provider_override) != override_id) return false;
  return true;
}

std::optional<std::string> route_session_key(const ThreadRoutingEntry& entry,
                                             const std::optional<std::string>& explicit_key) {
  if (explicit_key && is_tab_session_key(*explicit_key)) {
    return std::string(text::trim_white_space(*explicit_key));
  }
  const std::string managed =
      fmt::format("managed::{}::{}", text::trim_white_space(entry.provider_id),
                  text::trim_white_space(entry.supplier_id));
  auto recorded = trimmed(entry.session_profile_id);
  if (recorded && *recorded == managed) return recorded;
  return std::nullopt;
}

std::optional<std::string> find_live_tab_session_key(const std::vector<LiveChatTabRef>& tabs,
                                                     std::string_view workspace_id,
                                                     std::string_view thread_id) {
  for (const auto& tab : tabs) {
    if (tab.workspace_id != workspace_id || !tab.thread_id || *tab.thread_id != thread_id) continue;
    if (!tab.session_key || !is_tab_session_key(*tab.session_key)) return std::nullopt;
    return std::string(text::trim_white_space(*tab.session_key));
  }
  return std::nullopt;
}

std::optional<ThreadRoutingEntry> thread_route_for_turn(std::string_view workspace_id,
                                                        std::string_view thread_id,
                                                        const PersistedThreadRoute& route) {
  auto provider = trimmed(route.route_provider_id);
  if (!provider || trimmed(route.route_supplier_id)) return std::nullopt;
  auto model = trimmed(route.route_model_id);
  auto effort = trimmed(route.route_reasoning_effort);
  if (effort) effort = text::to_ascii_lower(*effort);
  if (!model && !effort) return std::nullopt;
  ThreadRoutingEntry entry;
  entry.thread_id = std::string(thread_id);
  entry.workspace_id = std::string(workspace_id);
  entry.provider_id = *provider;
  entry.session_profile_id = trimmed(route.route_session_profile_id);
  entry.model_id = model;
  entry.reasoning_effort = effort;
  entry.real_provider_override = trimmed(route.real_provider_override);
  entry.updated_at = route.updated_at_ms;
  return entry;
}

std::optional<std::string> normalize_service_tier(const std::optional<std::string>& tier) {
  auto t = trimmed(tier);
  if (!t) return std::nullopt;
  std::string lower = text::to_ascii_lower(*t);
  if (lower == "fast" || lower == "priority") return std::string("fast");
  if (lower == "flex" || lower == "scale") return std::string("scale");
  return lower;
}

}  // namespace zazava::agent
