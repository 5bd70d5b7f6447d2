#include "desktop/codex_setup/mcp_server_store.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "common/text/unicode_text.h"
#include "common/util/clock.h"
#include "desktop/app_state_db/document_store.h"
#include "desktop/codex_setup/mcp_server_config.h"

namespace zazava::codex_setup {

namespace {

std::optional<std::string> trimmed_or_null(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string_view trimmed = text::trim_white_space(*text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// The rules both normalisations share, for one entry whose name has passed.
// `strict` refuses an unparsable transport kind instead of dropping it.
std::expected<McpServerEntry, std::string> normalize_entry(McpServerEntry entry, std::string name,
                                                           bool strict) {
  const bool enabled_default = mcp_enabled_default(entry.config);
  auto config = normalize_mcp_server_config(std::move(entry.config), enabled_default);
  if (!config) return std::unexpected(std::move(config.error()));
  std::optional<std::string> transport = infer_mcp_transport_kind(*config);
  if (!transport && entry.transport_kind) {
    transport = parse_mcp_transport_kind(*entry.transport_kind);
    if (!transport && strict) {
      return std::unexpected(std::string("transportKind must be `stdio` or `http`"));
    }
  }
  McpServerEntry normalized;
  normalized.name = std::move(name);
  normalized.display_name = trimmed_or_null(entry.display_name);
  normalized.description = trimmed_or_null(entry.description);
  normalized.transport_kind = std::move(transport);
  normalized.config = std::move(*config);
  normalized.created_at = entry.created_at;
  normalized.updated_at = entry.updated_at;
  return normalized;
}

}  // namespace

std::expected<McpServerStore, std::string> normalize_mcp_server_store(McpServerStore store,
                                                                      std::uint64_t now_ms) {
  std::set<std::string, std::less<>> seen;
  McpServerStore result;
  for (auto& entry : store.servers) {
    std::string name(text::trim_white_space(entry.name));
    if (name.empty()) return std::unexpected(std::string("MCP server name is required"));
    if (!is_valid_mcp_server_name(name)) {
      return std::unexpected(fmt::format(
          "MCP server name `{}` can only contain letters, numbers, `_`, and `-`", name));
    }
    if (name == kBuiltinDevtoolsMcpServerName) {
      return std::unexpected(
          fmt::format("`{}` is reserved for the built-in browser MCP server", name));
    }
    if (!seen.insert(text::to_ascii_lower(name)).second) {
      return std::unexpected(fmt::format("duplicate MCP server name `{}`", name));
    }
    auto normalized = normalize_entry(std::move(entry), std::move(name), true);
    if (!normalized) return std::unexpected(std::move(normalized.error()));
    if (normalized->created_at == 0) normalized->created_at = now_ms;
    normalized->updated_at = now_ms;
    result.servers.push_back(std::move(*normalized));
  }
  std::ranges::stable_sort(
      result.servers, {}, [](const McpServerEntry& entry) { return std::string_view(entry.name); });
  result.version = 1;
  result.updated_at = now_ms;
  return result;
}

McpServerStore normalize_loaded_mcp_server_store(McpServerStore store) {
  std::set<std::string, std::less<>> seen;
  McpServerStore result;
  result.version = 1;
  result.updated_at = store.updated_at;
  for (auto& entry : store.servers) {
    std::string name(text::trim_white_space(entry.name));
    if (name.empty() || !is_valid_mcp_server_name(name) || name == kBuiltinDevtoolsMcpServerName) {
      continue;
    }
    // Recorded before the config is looked at: an entry dropped for its
    // config still makes a later one of the same name a duplicate.
    if (!seen.insert(text::to_ascii_lower(name)).second) continue;
    auto normalized = normalize_entry(std::move(entry), std::move(name), false);
    if (normalized) result.servers.push_back(std::move(*normalized));
  }
  return result;
}

McpServerStore load_mcp_server_store(const app_state::AppStatePool& pool) {
  auto loaded = app_state::load_app_state_document<McpServerStore>(pool, kMcpServerStoreKey);
  if (!loaded || !*loaded) return McpServerStore{};
  return normalize_loaded_mcp_server_store(std::move(**loaded));
}

McpServerStore McpServerStoreState::copy() const {
  std::lock_guard lock(lock_);
  return store_;
}

void McpServerStoreState::replace(McpServerStore store) {
  std::lock_guard lock(lock_);
  store_ = std::move(store);
}

std::expected<McpServerStore, std::string> McpServerStoreState::update(
    McpServerStore incoming, const app_state::AppStatePool& pool) {
  auto normalized = normalize_mcp_server_store(std::move(incoming), now_ms());
  if (!normalized) return std::unexpected(std::move(normalized.error()));
  std::lock_guard serialised(update_lock_);
  replace(*normalized);
  auto saved = app_state::save_app_state_document(pool, kMcpServerStoreKey, *normalized,
                                                  static_cast<std::int64_t>(now_ms()));
  if (!saved) return std::unexpected(std::move(saved.error()));
  return normalized;
}

}  // namespace zazava::codex_setup
