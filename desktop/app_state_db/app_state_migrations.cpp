#include "desktop/app_state_db/app_state_migrations.h"

#include <array>

namespace zazava::app_state {
namespace {

constexpr std::string_view kInit = R"sql(
CREATE TABLE IF NOT EXISTS app_documents (
    key TEXT PRIMARY KEY,
    value_json TEXT NOT NULL,
    updated_at_ms INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS workspaces (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    root_path TEXT NOT NULL,
    normalized_root_path TEXT NOT NULL UNIQUE,
    pinned INTEGER NOT NULL DEFAULT 0,
    codex_bin TEXT,
    default_profile_id TEXT,
    initial_exact_scan_completed_at_ms INTEGER,
    last_exact_scan_at_ms INTEGER,
    last_subtree_scan_at_ms INTEGER,
    created_at_ms INTEGER NOT NULL,
    updated_at_ms INTEGER NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_workspaces_pinned_created
    ON workspaces (pinned DESC, created_at_ms, id);

CREATE TABLE IF NOT EXISTS thread_index (
    thread_id TEXT PRIMARY KEY,
    cwd TEXT NOT NULL,
    rollout_path TEXT,
    name TEXT,
    preview TEXT,
    model_provider TEXT,
    created_at_ms INTEGER NOT NULL,
    updated_at_ms INTEGER NOT NULL,
    archived_at_ms INTEGER,
    forked_from_id TEXT,
    last_synced_at_ms INTEGER NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_thread_index_cwd_updated
    ON thread_index (cwd, updated_at_ms DESC, thread_id);

CREATE INDEX IF NOT EXISTS idx_thread_index_updated
    ON thread_index (updated_at_ms DESC, thread_id);

CREATE TABLE IF NOT EXISTS workspace_threads (
    workspace_id TEXT NOT NULL,
    thread_id TEXT NOT NULL,
    state TEXT NOT NULL CHECK (state IN ('active', 'archived', 'removed')),
    origin TEXT NOT NULL CHECK (origin IN ('initial_exact_scan', 'subtree_scan', 'manual_import', 'opened', 'pinned')),
    pinned INTEGER NOT NULL DEFAULT 0,
    preferred_profile_id TEXT,
    route_provider_id TEXT,
    route_supplier_id TEXT,
    real_provider_override TEXT,
    access_mode TEXT,
    first_added_at_ms INTEGER NOT NULL,
    last_opened_at_ms INTEGER,
    last_scanned_at_ms INTEGER,
    state_changed_at_ms INTEGER NOT NULL,
    updated_at_ms INTEGER NOT NULL,
    PRIMARY KEY (workspace_id, thread_id),
    FOREIGN KEY (workspace_id) REFERENCES workspaces(id) ON DELETE CASCADE
);

CREATE INDEX IF NOT EXISTS idx_workspace_threads_workspace_state
    ON workspace_threads (workspace_id, state, pinned DESC, updated_at_ms DESC, thread_id);

CREATE INDEX IF NOT EXISTS idx_workspace_threads_thread
    ON workspace_threads (thread_id, workspace_id);

CREATE TABLE IF NOT EXISTS workspace_thread_discovery (
    workspace_id TEXT NOT NULL,
    thread_id TEXT NOT NULL,
    discovered_by TEXT NOT NULL CHECK (discovered_by IN ('provider_exact_cwd', 'provider_subtree_scan')),
    refreshed_at_ms INTEGER NOT NULL,
    PRIMARY KEY (workspace_id, thread_id),
    FOREIGN KEY (workspace_id) REFERENCES workspaces(id) ON DELETE CASCADE
);

CREATE INDEX IF NOT EXISTS idx_workspace_thread_discovery_workspace
    ON workspace_thread_discovery (workspace_id, refreshed_at_ms DESC, thread_id);
)sql";

constexpr std::string_view kRouteSessionProfileId = R"sql(
ALTER TABLE workspace_threads ADD COLUMN route_session_profile_id TEXT;
)sql";

constexpr std::string_view kRouteModelId = R"sql(
ALTER TABLE workspace_threads ADD COLUMN route_model_id TEXT;
)sql";

constexpr std::string_view kRouteServiceTier = R"sql(
ALTER TABLE workspace_threads ADD COLUMN route_service_tier TEXT;
)sql";

constexpr std::string_view kRouteReasoningEffort = R"sql(
ALTER TABLE workspace_threads ADD COLUMN route_reasoning_effort TEXT;
)sql";

constexpr std::string_view kThreadTurnTelemetry = R"sql(
CREATE TABLE IF NOT EXISTS thread_turn_telemetry (
    workspace_id TEXT NOT NULL,
    thread_id TEXT NOT NULL,
    turn_id TEXT NOT NULL,
    profile_id TEXT NOT NULL,
    provider_id TEXT,
    supplier_id TEXT,
    model_id TEXT,
    service_tier TEXT,
    status TEXT NOT NULL,
    event_seq INTEGER NOT NULL,
    started_at_ms INTEGER NOT NULL,
    first_token_at_ms INTEGER,
    completed_at_ms INTEGER,
    total_latency_ms INTEGER,
    first_token_latency_ms INTEGER,
    generation_duration_ms INTEGER NOT NULL DEFAULT 0,
    generation_output_tokens INTEGER NOT NULL DEFAULT 0,
    input_tokens INTEGER NOT NULL DEFAULT 0,
    cached_input_tokens INTEGER NOT NULL DEFAULT 0,
    cache_write_input_tokens INTEGER NOT NULL DEFAULT 0,
    output_tokens INTEGER NOT NULL DEFAULT 0,
    reasoning_output_tokens INTEGER NOT NULL DEFAULT 0,
    total_tokens INTEGER NOT NULL DEFAULT 0,
    estimated_cost_usd REAL,
    estimated_cost_cny REAL,
    has_unpriced_usage INTEGER NOT NULL DEFAULT 0,
    pricing_version TEXT,
    pricing_model_ids_json TEXT,
    exchange_rate REAL,
    created_at_ms INTEGER NOT NULL,
    updated_at_ms INTEGER NOT NULL,
    PRIMARY KEY (workspace_id, thread_id, turn_id),
    FOREIGN KEY (workspace_id) REFERENCES workspaces(id) ON DELETE CASCADE
);

CREATE INDEX IF NOT EXISTS idx_thread_turn_telemetry_thread_completed
    ON thread_turn_telemetry (workspace_id, thread_id, completed_at_ms DESC, turn_id);

CREATE INDEX IF NOT EXISTS idx_thread_turn_telemetry_completed
    ON thread_turn_telemetry (completed_at_ms DESC, workspace_id, thread_id);
)sql";

constexpr std::string_view kThreadTurnTelemetryV2 = R"sql(
CREATE TABLE thread_turn_telemetry_v2 (
    workspace_id TEXT NOT NULL,
    thread_id TEXT NOT NULL,
    turn_id TEXT NOT NULL,
    profile_id TEXT NOT NULL,
    provider_id TEXT,
    supplier_id TEXT,
    model_id TEXT,
    service_tier TEXT,
    status TEXT NOT NULL,
    revision INTEGER NOT NULL,
    started_at_ms INTEGER NOT NULL,
    first_token_at_ms INTEGER,
    completed_at_ms INTEGER,
    total_latency_ms INTEGER,
    first_token_latency_ms INTEGER,
    generation_duration_ms INTEGER NOT NULL DEFAULT 0,
    generation_output_tokens INTEGER NOT NULL DEFAULT 0,
    input_tokens INTEGER NOT NULL DEFAULT 0,
    cached_input_tokens INTEGER NOT NULL DEFAULT 0,
    cache_write_input_tokens INTEGER NOT NULL DEFAULT 0,
    output_tokens INTEGER NOT NULL DEFAULT 0,
    reasoning_output_tokens INTEGER NOT NULL DEFAULT 0,
    total_tokens INTEGER NOT NULL DEFAULT 0,
    estimated_cost_usd REAL,
    has_unpriced_usage INTEGER NOT NULL DEFAULT 0,
    pricing_version TEXT,
    pricing_model_ids_json TEXT,
    created_at_ms INTEGER NOT NULL,
    updated_at_ms INTEGER NOT NULL,
    PRIMARY KEY (workspace_id, thread_id, turn_id),
    FOREIGN KEY (workspace_id) REFERENCES workspaces(id) ON DELETE CASCADE
);

INSERT INTO thread_turn_telemetry_v2 (
    workspace_id, thread_id, turn_id, profile_id, provider_id, supplier_id, model_id,
    service_tier, status, revision, started_at_ms, first_token_at_ms, completed_at_ms,
    total_latency_ms, first_token_latency_ms, generation_duration_ms, generation_output_tokens,
    input_tokens, cached_input_tokens, cache_write_input_tokens, output_tokens,
    reasoning_output_tokens, total_tokens, estimated_cost_usd, has_unpriced_usage,
    pricing_version, pricing_model_ids_json, created_at_ms, updated_at_ms
)
SELECT
    workspace_id, thread_id, turn_id, profile_id, provider_id, supplier_id, model_id,
    service_tier, status, MAX(event_seq, 1), started_at_ms, first_token_at_ms, completed_at_ms,
    total_latency_ms, first_token_latency_ms, generation_duration_ms, generation_output_tokens,
    input_tokens, cached_input_tokens, cache_write_input_tokens, output_tokens,
    reasoning_output_tokens, total_tokens, estimated_cost_usd, has_unpriced_usage,
    pricing_version, pricing_model_ids_json, created_at_ms, updated_at_ms
FROM thread_turn_telemetry;

DROP TABLE thread_turn_telemetry;

ALTER TABLE thread_turn_telemetry_v2 RENAME TO thread_turn_telemetry;

CREATE INDEX IF NOT EXISTS idx_thread_turn_telemetry_thread_completed
    ON thread_turn_telemetry (workspace_id, thread_id, completed_at_ms DESC, turn_id);

CREATE INDEX IF NOT EXISTS idx_thread_turn_telemetry_completed
    ON thread_turn_telemetry (completed_at_ms DESC, workspace_id, thread_id);
)sql";

constexpr std::array<sqlite::Migration, 7> kMigrations = {{
    {1, "init", kInit},
    {2, "workspace threads route session profile id", kRouteSessionProfileId},
    {3, "workspace threads route model id", kRouteModelId},
    {4, "workspace threads route service tier", kRouteServiceTier},
    {5, "workspace threads route reasoning effort", kRouteReasoningEffort},
    {6, "thread turn telemetry", kThreadTurnTelemetry},
    {7, "thread turn telemetry v2", kThreadTurnTelemetryV2},
}};

}  // namespace

std::span<const sqlite::Migration> app_state_migrations() {
  return kMigrations;
}

}  // namespace zazava::app_state
