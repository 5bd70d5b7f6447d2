#include "desktop/app_state_db/workspace_table_rows.h"

#include <limits>

#include "desktop/app_state_db/pooled_statement.h"
#include "desktop/sqlite/column_reader.h"

namespace zazava::app_state::detail {

AppWorkspaceRecord app_workspace_record_from_row(SQLite::Statement& statement) {
  const sqlite::ColumnReader row(statement);
  AppWorkspaceRecord out;
  out.id = row.text("id");
  out.name = row.text("name");
  out.root_path = row.text("root_path");
  out.normalized_root_path = row.text("normalized_root_path");
  out.pinned = row.i64("pinned") != 0;
  out.codex_bin = row.optional_text("codex_bin");
  out.default_profile_id = row.optional_text("default_profile_id");
  out.initial_exact_scan_completed_at_ms =
      non_negative(row.optional_i64("initial_exact_scan_completed_at_ms"));
  out.last_exact_scan_at_ms = non_negative(row.optional_i64("last_exact_scan_at_ms"));
  out.last_subtree_scan_at_ms = non_negative(row.optional_i64("last_subtree_scan_at_ms"));
  out.created_at_ms = non_negative(row.i64("created_at_ms"));
  out.updated_at_ms = non_negative(row.i64("updated_at_ms"));
  return out;
}

WorkspaceEntry workspace_entry_from_row(SQLite::Statement& statement) {
  const sqlite::ColumnReader row(statement);
  WorkspaceEntry out;
  out.id = row.text("id");
  out.name = row.text("name");
  out.path = row.text("root_path");
  out.created_at = non_negative(row.i64("created_at_ms"));
  out.pinned = row.i64("pinned") != 0;
  out.codex_bin = row.optional_text("codex_bin");
  out.default_profile_id = row.optional_text("default_profile_id");
  return out;
}

ThreadIndexRecord thread_index_record_from_row(SQLite::Statement& statement) {
  const sqlite::ColumnReader row(statement);
  ThreadIndexRecord out;
  out.thread_id = row.text("thread_id");
  out.cwd = row.text("cwd");
  out.rollout_path = row.optional_text("rollout_path");
  out.name = row.optional_text("name");
  out.preview = row.optional_text("preview");
  out.model_provider = row.optional_text("model_provider");
  out.created_at_ms = non_negative(row.i64("created_at_ms"));
  out.updated_at_ms = non_negative(row.i64("updated_at_ms"));
  out.archived_at_ms = non_negative(row.optional_i64("archived_at_ms"));
  out.forked_from_id = row.optional_text("forked_from_id");
  out.last_synced_at_ms = non_negative(row.i64("last_synced_at_ms"));
  return out;
}

namespace {

// The nineteen membership columns, shared by the record and the view.
template <class Out>
void read_membership(const sqlite::ColumnReader& row, Out& out) {
  out.workspace_id = row.text("workspace_id");
  out.thread_id = row.text("thread_id");
  out.state = row.text("state");
  out.origin = row.text("origin");
  out.pinned = row.i64("pinned") != 0;
  out.preferred_profile_id = row.optional_text("preferred_profile_id");
  out.route_provider_id = row.optional_text("route_provider_id");
  out.route_supplier_id = row.optional_text("route_supplier_id");
  out.route_session_profile_id = row.optional_text("route_session_profile_id");
  out.route_model_id = row.optional_text("route_model_id");
  out.route_reasoning_effort = row.optional_text("route_reasoning_effort");
  out.route_service_tier = row.optional_text("route_service_tier");
  out.real_provider_override = row.optional_text("real_provider_override");
  out.access_mode = row.optional_text("access_mode");
  out.first_added_at_ms = non_negative(row.i64("first_added_at_ms"));
  out.last_opened_at_ms = non_negative(row.optional_i64("last_opened_at_ms"));
  out.last_scanned_at_ms = non_negative(row.optional_i64("last_scanned_at_ms"));
  out.state_changed_at_ms = non_negative(row.i64("state_changed_at_ms"));
}

}  // namespace

WorkspaceThreadRecord workspace_thread_record_from_row(SQLite::Statement& statement) {
  const sqlite::ColumnReader row(statement);
  WorkspaceThreadRecord out;
  read_membership(row, out);
  out.updated_at_ms = non_negative(row.i64("updated_at_ms"));
  return out;
}

WorkspaceThreadView workspace_thread_view_from_row(SQLite::Statement& statement) {
  const sqlite::ColumnReader row(statement);
  WorkspaceThreadView out;
  read_membership(row, out);
  out.membership_updated_at_ms = non_negative(row.i64("membership_updated_at_ms"));
  out.cwd = row.optional_text("cwd");
  out.rollout_path = row.optional_text("rollout_path");
  out.name = row.optional_text("name");
  out.preview = row.optional_text("preview");
  out.model_provider = row.optional_text("model_provider");
  out.created_at_ms = non_negative(row.optional_i64("created_at_ms"));
  out.thread_updated_at_ms = non_negative(row.optional_i64("thread_updated_at_ms"));
  out.archived_at_ms = non_negative(row.optional_i64("archived_at_ms"));
  out.forked_from_id = row.optional_text("forked_from_id");
  return out;
}

ThreadRoutingEntry thread_routing_entry_from_row(SQLite::Statement& statement) {
  const sqlite::ColumnReader row(statement);
  ThreadRoutingEntry out;
  out.thread_id = row.text("thread_id");
  out.workspace_id = row.text("workspace_id");
  out.provider_id = row.text("route_provider_id");
  out.supplier_id = row.text("route_supplier_id");
  out.session_profile_id = row.optional_text("route_session_profile_id");
  out.model_id = row.optional_text("route_model_id");
  out.reasoning_effort = row.optional_text("route_reasoning_effort");
  out.service_tier = row.optional_text("route_service_tier");
  out.real_provider_override = row.optional_text("real_provider_override");
  out.updated_at = non_negative(row.i64("updated_at_ms"));
  return out;
}

ThreadAccessEntry thread_access_entry_from_row(SQLite::Statement& statement) {
  const sqlite::ColumnReader row(statement);
  ThreadAccessEntry out;
  out.thread_id = row.text("thread_id");
  out.workspace_id = row.text("workspace_id");
  out.access_mode = row.text("access_mode");
  out.updated_at = non_negative(row.i64("updated_at_ms"));
  return out;
}

std::int64_t to_sql_time(std::uint64_t value) {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(value > kMax ? kMax : value);
}

void bind_thread_index_record(SQLite::Statement& statement, const ThreadIndexRecord& record) {
  statement.bind(1, record.thread_id);
  statement.bind(2, record.cwd);
  bind_optional(statement, 3, record.rollout_path);
  bind_optional(statement, 4, record.name);
  bind_optional(statement, 5, record.preview);
  bind_optional(statement, 6, record.model_provider);
  statement.bind(7, to_sql_time(record.created_at_ms));
  statement.bind(8, to_sql_time(record.updated_at_ms));
  bind_optional(statement, 9, record.archived_at_ms);
  bind_optional(statement, 10, record.forked_from_id);
  statement.bind(11, to_sql_time(record.last_synced_at_ms));
}

void bind_optional(SQLite::Statement& statement, int index,
                   const std::optional<std::string>& value) {
  if (value) {
    statement.bind(index, *value);
  } else {
    statement.bind(index);
  }
}

void bind_optional(SQLite::Statement& statement, int index,
                   const std::optional<std::uint64_t>& value) {
  if (value) {
    statement.bind(index, to_sql_time(*value));
  } else {
    statement.bind(index);
  }
}

}  // namespace zazava::app_state::detail
