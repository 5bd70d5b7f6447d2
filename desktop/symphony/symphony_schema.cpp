#include "desktop/symphony/symphony_schema.h"

#include <array>
#include <string_view>

namespace zazava::symphony {
namespace {

constexpr std::string_view kInit = R"sql(
CREATE TABLE IF NOT EXISTS symphony_meta (
    key TEXT PRIMARY KEY,
    value_json TEXT NOT NULL,
    updated_at_ms INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS symphony_roots (
    root_thread_id TEXT PRIMARY KEY,
    workspace_id TEXT NOT NULL,
    workspace_path TEXT,
    title TEXT NOT NULL,
    created_at_ms INTEGER NOT NULL,
    updated_at_ms INTEGER NOT NULL,
    archived_at_ms INTEGER
);

CREATE INDEX IF NOT EXISTS idx_symphony_roots_workspace_updated
    ON symphony_roots (workspace_id, updated_at_ms DESC);

CREATE TABLE IF NOT EXISTS symphony_work_units (
    child_thread_id TEXT PRIMARY KEY,
    root_thread_id TEXT NOT NULL,
    parent_child_thread_id TEXT,
    agent_path TEXT,
    agent_role TEXT,
    agent_nickname TEXT,
    title TEXT NOT NULL,
    workflow_state TEXT NOT NULL,
    execution_state TEXT NOT NULL,
    visibility_state TEXT NOT NULL,
    priority INTEGER,
    auto_run INTEGER NOT NULL DEFAULT 0,
    is_primary INTEGER NOT NULL DEFAULT 0,
    metadata_json TEXT NOT NULL,
    created_at_ms INTEGER NOT NULL,
    updated_at_ms INTEGER NOT NULL,
    last_error TEXT,
    next_retry_at_ms INTEGER,
    retry_count INTEGER NOT NULL DEFAULT 0,
    last_runtime_seen_at_ms INTEGER,
    closed_at_ms INTEGER
);

CREATE INDEX IF NOT EXISTS idx_symphony_work_units_root_updated
    ON symphony_work_units (root_thread_id, updated_at_ms DESC);

CREATE INDEX IF NOT EXISTS idx_symphony_work_units_root_workflow
    ON symphony_work_units (root_thread_id, workflow_state, updated_at_ms DESC);

CREATE INDEX IF NOT EXISTS idx_symphony_work_units_root_visibility
    ON symphony_work_units (root_thread_id, visibility_state, updated_at_ms DESC);

CREATE TABLE IF NOT EXISTS symphony_work_unit_notes (
    note_id TEXT PRIMARY KEY,
    child_thread_id TEXT NOT NULL,
    kind TEXT NOT NULL,
    body TEXT NOT NULL,
    created_at_ms INTEGER NOT NULL,
    updated_at_ms INTEGER NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_symphony_work_unit_notes_child
    ON symphony_work_unit_notes (child_thread_id, updated_at_ms DESC);

CREATE TABLE IF NOT EXISTS symphony_workpads (
    child_thread_id TEXT PRIMARY KEY,
    markdown TEXT NOT NULL,
    acceptance_json TEXT,
    validation_json TEXT,
    updated_at_ms INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS symphony_blockers (
    blocker_id TEXT PRIMARY KEY,
    child_thread_id TEXT NOT NULL,
    blocked_by_child_thread_id TEXT,
    blocked_by_external_ref TEXT,
    blocked_state_snapshot TEXT,
    created_at_ms INTEGER NOT NULL,
    updated_at_ms INTEGER NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_symphony_blockers_child
    ON symphony_blockers (child_thread_id, updated_at_ms DESC);

CREATE TABLE IF NOT EXISTS symphony_links (
    link_id TEXT PRIMARY KEY,
    child_thread_id TEXT NOT NULL,
    kind TEXT NOT NULL,
    url TEXT NOT NULL,
    title TEXT,
    meta_json TEXT,
    updated_at_ms INTEGER NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_symphony_links_child
    ON symphony_links (child_thread_id, updated_at_ms DESC);

CREATE TABLE IF NOT EXISTS symphony_execution_runs (
    run_id TEXT PRIMARY KEY,
    child_thread_id TEXT NOT NULL,
    root_thread_id TEXT NOT NULL,
    workspace_id TEXT NOT NULL,
    workspace_path TEXT,
    codex_thread_id TEXT NOT NULL,
    codex_turn_id TEXT NOT NULL,
    session_id TEXT NOT NULL,
    status TEXT NOT NULL,
    input_tokens INTEGER NOT NULL DEFAULT 0,
    output_tokens INTEGER NOT NULL DEFAULT 0,
    total_tokens INTEGER NOT NULL DEFAULT 0,
    last_error TEXT,
    started_at_ms INTEGER NOT NULL,
    finished_at_ms INTEGER,
    updated_at_ms INTEGER NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_symphony_execution_runs_child
    ON symphony_execution_runs (child_thread_id, updated_at_ms DESC);

CREATE INDEX IF NOT EXISTS idx_symphony_execution_runs_root
    ON symphony_execution_runs (root_thread_id, updated_at_ms DESC);

CREATE TABLE IF NOT EXISTS symphony_retry_schedules (
    child_thread_id TEXT NOT NULL,
    root_thread_id TEXT NOT NULL,
    workspace_id TEXT NOT NULL,
    attempt INTEGER NOT NULL,
    next_retry_at_ms INTEGER NOT NULL,
    last_error TEXT,
    queued_at_ms INTEGER NOT NULL,
    updated_at_ms INTEGER NOT NULL,
    PRIMARY KEY (child_thread_id, attempt)
);

CREATE INDEX IF NOT EXISTS idx_symphony_retry_schedules_root
    ON symphony_retry_schedules (root_thread_id, updated_at_ms DESC);

CREATE TABLE IF NOT EXISTS symphony_events (
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    root_thread_id TEXT NOT NULL,
    child_thread_id TEXT,
    event_type TEXT NOT NULL,
    payload_json TEXT NOT NULL,
    created_at_ms INTEGER NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_symphony_events_root_seq
    ON symphony_events (root_thread_id, seq DESC);

CREATE INDEX IF NOT EXISTS idx_symphony_events_child_seq
    ON symphony_events (child_thread_id, seq DESC);
)sql";

constexpr std::array<sqlite::Migration, 1> kMigrations = {{{1, "init", kInit}}};

}  // namespace

std::span<const sqlite::Migration> symphony_migrations() {
  return kMigrations;
}

}  // namespace zazava::symphony
