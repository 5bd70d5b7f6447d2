#include "desktop/agent/broker/broker_launch_checks.h"

#include <algorithm>

#include <SQLiteCpp/Statement.h>
#include <fmt/format.h>

#include "common/text/unicode_text.h"
#include "desktop/settings/settings_document.h"

namespace zazava::agent {
namespace {

constexpr std::string_view kProviderTokenPrefix = "ZAZAVA_PROVIDER_TOKEN_";

std::optional<std::string> not_blank(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  auto trimmed = text::trim_white_space(*value);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::optional<std::string> stored_workspace_codex_bin(const app_state::AppStatePool& database,
                                                      const std::string& workspace_id) {
  auto connection = database.acquire();
  if (!connection) return std::nullopt;
  try {
    SQLite::Statement query(**connection, "SELECT codex_bin FROM workspaces WHERE id = ?");
    query.bind(1, workspace_id);
    if (!query.executeStep() || query.getColumn(0).isNull()) return std::nullopt;
    return query.getColumn(0).getString();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> requested_codex_program(const BrokerOpenRequest& open) {
  if (auto own = not_blank(open.entry.codex_bin)) return own;
  return not_blank(open.default_codex_bin);
}

std::expected<void, std::string> check_codex_program(const app_state::AppStatePool& database,
                                                     const BrokerOpenRequest& open) {
  auto requested = requested_codex_program(open);
  if (!requested) return {};
  if (auto settings = settings::load_app_settings_document(database); settings && *settings) {
    if (not_blank((*settings)->codex_bin) == requested) return {};
  }
  if (not_blank(stored_workspace_codex_bin(database, open.entry.id)) == requested) return {};
  return std::unexpected(
      fmt::format("codex program `{}` is not the configured codex program", *requested));
}

std::expected<void, std::string> check_launch_env(const std::map<std::string, std::string>& env) {
  for (const auto& [name, value] : env) {
    const bool allowed = name.size() > kProviderTokenPrefix.size() &&
                         name.starts_with(kProviderTokenPrefix) &&
                         std::ranges::all_of(name, [](char c) {
                           return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
                         });
    if (!allowed) {
      return std::unexpected(
          fmt::format("launch environment variable `{}` is not a supplier token", name));
    }
  }
  return {};
}

}  // namespace zazava::agent
