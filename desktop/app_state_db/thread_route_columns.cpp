#include "desktop/app_state_db/thread_route_columns.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <fmt/format.h>

#include "common/text/unicode_text.h"
#include "common/util/clock.h"
#include "desktop/app_state_db/pooled_statement.h"
#include "desktop/app_state_db/workspace_table_rows.h"
#include "desktop/sqlite/column_reader.h"

namespace zazava::app_state {
namespace {

constexpr std::string_view kIdsRequired = "workspace_id and thread_id are required";
constexpr std::string_view kProviderRequired =
    "provider_id is required when persisting thread runtime preferences";

std::string trimmed(std::string_view text) {
  return std::string(text::trim_white_space(text));
}

std::optional<std::string> trimmed_optional(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  return text::trim_to_optional(std::string_view(*value));
}

std::string route_read_error(std::string_view workspace_id, std::string_view thread_id,
                             std::string_view cause) {
  return fmt::format(
      "Failed to load app-state workspace thread runtime route `{}` in workspace `{}`: {}",
      thread_id, workspace_id, cause);
}

std::string tier_read_error(std::string_view workspace_id, std::string_view thread_id,
                            std::string_view cause) {
  return fmt::format(
      "Failed to load app-state workspace thread service tier `{}` in workspace `{}`: {}",
      thread_id, workspace_id, cause);
}

}  // namespace

namespace detail {

std::expected<std::optional<PersistedThreadRoute>, std::string> load_runtime_route_on(
    SQLite::Database& database, std::string_view workspace_id, std::string_view thread_id) {
  try {
    SQLite::Statement query(
        database,
        "SELECT route_provider_id, route_supplier_id, route_session_profile_id, route_model_id, "
        "route_reasoning_effort, real_provider_override, updated_at_ms FROM workspace_threads "
        "WHERE workspace_id = ? AND thread_id = ? LIMIT 1");
    query.bind(1, trimmed(workspace_id));
    query.bind(2, trimmed(thread_id));
    if (!query.executeStep()) return std::optional<PersistedThreadRoute>();
    const sqlite::ColumnReader row(query);
    PersistedThreadRoute route;
    route.route_provider_id = row.optional_text("route_provider_id");
    route.route_supplier_id = row.optional_text("route_supplier_id");
    route.route_session_profile_id = row.optional_text("route_session_profile_id");
    route.route_model_id = row.optional_text("route_model_id");
    route.route_reasoning_effort = row.optional_text("route_reasoning_effort");
    route.real_provider_override = row.optional_text("real_provider_override");
    route.updated_at_ms = non_negative(row.i64("updated_at_ms"));
    return route;
  } catch (const std::exception& error) {
    return std::unexpected(
        route_read_error(workspace_id, thread_id, sqlite::describe_sqlite_error(error)));
  }
}

std::expected<std::optional<std::string>, std::string> load_service_tier_on(
    SQLite::Database& database, std::string_view workspace_id, std::string_view thread_id) {
  try {
    SQLite::Statement query(database,
                            "SELECT route_service_tier FROM workspace_threads "
                            "WHERE workspace_id = ? AND thread_id = ? LIMIT 1");
    query.bind(1, trimmed(workspace_id));
    query.bind(2, trimmed(thread_id));
    if (!query.executeStep()) return std::optional<std::string>();
    return sqlite::ColumnReader(query).optional_text("route_service_tier");
  } catch (const std::exception& error) {
    return std::unexpected(
        tier_read_error(workspace_id, thread_id, sqlite::describe_sqlite_error(error)));
  }
}

}  // namespace detail

std::expected<std::optional<PersistedThreadRoute>, std::string> load_workspace_thread_runtime_route(
    const AppStatePool& pool, std::string_view workspace_id, std::string_view thread_id) {
  auto connection = pool.acquire();
  if (!connection) {
    return std::unexpected(route_read_error(workspace_id, thread_id, connection.error()));
  }
  return detail::load_runtime_route_on(**connection, workspace_id, thread_id);
}

std::expected<std::optional<std::string>, std::string> load_workspace_thread_service_tier(
    const AppStatePool& pool, std::string_view workspace_id, std::string_view thread_id) {
  auto connection = pool.acquire();
  if (!connection) {
    return std::unexpected(tier_read_error(workspace_id, thread_id, connection.error()));
  }
  return detail::load_service_tier_on(**connection, workspace_id, thread_id);
}

std::expected<void, std::string> set_workspace_thread_runtime_route(
    const AppStatePool& pool, std::string_view workspace_id, std::string_view thread_id,
    const ThreadRuntimeRouteColumns& route) {
  const std::string workspace = trimmed(workspace_id);
  const std::string thread = trimmed(thread_id);
  if (workspace.empty() || thread.empty()) return std::unexpected(std::string(kIdsRequired));
  const ThreadRuntimeRouteColumns values{
      trimmed_optional(route.provider_id),        trimmed_optional(route.supplier_id),
      trimmed_optional(route.session_profile_id), trimmed_optional(route.model_id),
      trimmed_optional(route.reasoning_effort),   trimmed_optional(route.real_provider_override)};
  if ((values.model_id || values.reasoning_effort) && !values.provider_id) {
    return std::unexpected(std::string(kProviderRequired));
  }
  const std::int64_t now = detail::to_sql_time(now_ms());
  return detail::with_connection(
      pool,
      [&](SQLite::Database& database) {
        SQLite::Statement statement(
            database,
            "INSERT INTO workspace_threads (workspace_id, thread_id, state, origin, pinned, "
            "route_provider_id, route_supplier_id, route_session_profile_id, route_model_id, "
            "route_reasoning_effort, real_provider_override, first_added_at_ms, "
            "state_changed_at_ms, updated_at_ms) "
            "VALUES (?, ?, 'active', 'opened', 0, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
            "ON CONFLICT (workspace_id, thread_id) DO UPDATE SET "
            "route_provider_id = excluded.route_provider_id, "
            "route_supplier_id = excluded.route_supplier_id, "
            "route_session_profile_id = excluded.route_session_profile_id, "
            "route_model_id = excluded.route_model_id, "
            "route_reasoning_effort = excluded.route_reasoning_effort, "
            "real_provider_override = excluded.real_provider_override, "
            "updated_at_ms = excluded.updated_at_ms");
        statement.bind(1, workspace);
        statement.bind(2, thread);
        detail::bind_optional(statement, 3, values.provider_id);
        detail::bind_optional(statement, 4, values.supplier_id);
        detail::bind_optional(statement, 5, values.session_profile_id);
        detail::bind_optional(statement, 6, values.model_id);
        detail::bind_optional(statement, 7, values.reasoning_effort);
        detail::bind_optional(statement, 8, values.real_provider_override);
        statement.bind(9, now);
        statement.bind(10, now);
        statement.bind(11, now);
        statement.exec();
      },
      [&](std::string_view cause) {
        return fmt::format(
            "Failed to set app-state workspace thread runtime route `{}` in workspace `{}`: {}",
            thread, workspace, cause);
      });
}

std::expected<void, std::string> set_workspace_thread_service_tier(
    const AppStatePool& pool, std::string_view workspace_id, std::string_view thread_id,
    const std::optional<std::string>& service_tier) {
  const std::string workspace = trimmed(workspace_id);
  const std::string thread = trimmed(thread_id);
  if (workspace.empty() || thread.empty()) return std::unexpected(std::string(kIdsRequired));
  const std::int64_t now = detail::to_sql_time(now_ms());
  return detail::with_connection(
      pool,
      [&](SQLite::Database& database) {
        SQLite::Statement statement(
            database,
            "INSERT INTO workspace_threads (workspace_id, thread_id, state, origin, pinned, "
            "route_service_tier, first_added_at_ms, state_changed_at_ms, updated_at_ms) "
            "VALUES (?, ?, 'active', 'opened', 0, ?, ?, ?, ?) "
            "ON CONFLICT (workspace_id, thread_id) DO UPDATE SET "
            "route_service_tier = excluded.route_service_tier, "
            "updated_at_ms = excluded.updated_at_ms");
        statement.bind(1, workspace);
        statement.bind(2, thread);
        detail::bind_optional(statement, 3, service_tier);
        statement.bind(4, now);
        statement.bind(5, now);
        statement.bind(6, now);
        statement.exec();
      },
      [&](std::string_view cause) {
        return fmt::format(
            "Failed to set app-state workspace thread service tier `{}` in workspace `{}`: {}",
            thread, workspace, cause);
      });
}

}  // namespace zazava::app_state
