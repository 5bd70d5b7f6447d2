#include "desktop/app_state_db/telemetry_queries.h"

#include <algorithm>
#include <future>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <fmt/format.h>

#include "common/text/unicode_text.h"
#include "desktop/app_state_db/pooled_statement.h"
#include "desktop/sqlite/column_reader.h"

namespace zazava::app_state {
namespace {

using detail::non_negative;
using detail::with_connection;

constexpr std::string_view kAggregateColumns =
    "SELECT "
    "COALESCE(SUM(input_tokens), 0) AS input_tokens, "
    "COALESCE(SUM(cached_input_tokens), 0) AS cached_input_tokens, "
    "COALESCE(SUM(cache_write_input_tokens), 0) AS cache_write_input_tokens, "
    "COALESCE(SUM(output_tokens), 0) AS output_tokens, "
    "COALESCE(SUM(reasoning_output_tokens), 0) AS reasoning_output_tokens, "
    "COALESCE(SUM(total_tokens), 0) AS total_tokens, "
    "SUM(estimated_cost_usd) AS estimated_cost_usd, "
    "COUNT(*) AS completed_turn_count, "
    "COALESCE(SUM(has_unpriced_usage), 0) AS unpriced_turn_count, "
    "MIN(started_at_ms) AS coverage_started_at_ms, "
    "GROUP_CONCAT(DISTINCT pricing_version) AS pricing_versions "
    "FROM thread_turn_telemetry ";

constexpr const char* kLatestRowStatement =
    "SELECT workspace_id, thread_id, turn_id, profile_id, provider_id, supplier_id, model_id, "
    "service_tier, status, revision, started_at_ms, first_token_at_ms, completed_at_ms, "
    "total_latency_ms, first_token_latency_ms, generation_duration_ms, "
    "generation_output_tokens, input_tokens, cached_input_tokens, cache_write_input_tokens, "
    "output_tokens, reasoning_output_tokens, total_tokens, estimated_cost_usd, "
    "has_unpriced_usage, pricing_version, pricing_model_ids_json, created_at_ms, updated_at_ms "
    "FROM thread_turn_telemetry "
    "WHERE workspace_id = ? AND thread_id = ? AND completed_at_ms IS NOT NULL "
    "ORDER BY completed_at_ms DESC, updated_at_ms DESC, turn_id DESC "
    "LIMIT 1";

// GROUP_CONCAT joins with commas; pieces are trimmed, blanks dropped and the
// rest sorted by bytes (std::string compares as unsigned bytes).
std::vector<std::string> split_pricing_versions(const std::optional<std::string>& joined) {
  std::vector<std::string> versions;
  if (!joined) return versions;
  std::string_view rest = *joined;
  while (true) {
    const std::size_t comma = rest.find(',');
    const std::string_view piece = text::trim_white_space(rest.substr(0, comma));
    if (!piece.empty()) versions.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  std::ranges::sort(versions);
  return versions;
}

TelemetryAggregate read_aggregate(SQLite::Statement& query) {
  if (!query.executeStep()) {
    throw sqlite::ColumnDecodeError("aggregate query returned no row");
  }
  const sqlite::ColumnReader row(query);
  TelemetryAggregate aggregate;
  aggregate.input_tokens = row.i64("input_tokens");
  aggregate.cached_input_tokens = row.i64("cached_input_tokens");
  aggregate.cache_write_input_tokens = row.i64("cache_write_input_tokens");
  aggregate.output_tokens = row.i64("output_tokens");
  aggregate.reasoning_output_tokens = row.i64("reasoning_output_tokens");
  aggregate.total_tokens = row.i64("total_tokens");
  aggregate.estimated_cost_usd = row.optional_f64("estimated_cost_usd");
  aggregate.completed_turn_count = non_negative(row.i64("completed_turn_count"));
  aggregate.unpriced_turn_count = non_negative(row.i64("unpriced_turn_count"));
  aggregate.coverage_started_at_ms = non_negative(row.optional_i64("coverage_started_at_ms"));
  aggregate.pricing_versions = split_pricing_versions(row.optional_text("pricing_versions"));
  return aggregate;
}

ThreadTurnTelemetryRow read_row(SQLite::Statement& query) {
  const sqlite::ColumnReader row(query);
  ThreadTurnTelemetryRow out;
  out.workspace_id = row.text("workspace_id");
  out.thread_id = row.text("thread_id");
  out.turn_id = row.text("turn_id");
  out.profile_id = row.text("profile_id");
  out.provider_id = row.optional_text("provider_id");
  out.supplier_id = row.optional_text("supplier_id");
  out.model_id = row.optional_text("model_id");
  out.service_tier = row.optional_text("service_tier");
  out.status = row.text("status");
  out.revision = non_negative(row.i64("revision"));
  out.started_at_ms = non_negative(row.i64("started_at_ms"));
  out.first_token_at_ms = non_negative(row.optional_i64("first_token_at_ms"));
  out.completed_at_ms = non_negative(row.optional_i64("completed_at_ms"));
  out.total_latency_ms = non_negative(row.optional_i64("total_latency_ms"));
  out.first_token_latency_ms = non_negative(row.optional_i64("first_token_latency_ms"));
  out.generation_duration_ms = non_negative(row.i64("generation_duration_ms"));
  out.generation_output_tokens = row.i64("generation_output_tokens");
  out.input_tokens = row.i64("input_tokens");
  out.cached_input_tokens = row.i64("cached_input_tokens");
  out.cache_write_input_tokens = row.i64("cache_write_input_tokens");
  out.output_tokens = row.i64("output_tokens");
  out.reasoning_output_tokens = row.i64("reasoning_output_tokens");
  out.total_tokens = row.i64("total_tokens");
  out.estimated_cost_usd = row.optional_f64("estimated_cost_usd");
  out.has_unpriced_usage = row.i64("has_unpriced_usage") != 0;
  out.pricing_version = row.optional_text("pricing_version");
  out.pricing_model_ids_json = row.optional_text("pricing_model_ids_json");
  out.created_at_ms = non_negative(row.i64("created_at_ms"));
  out.updated_at_ms = non_negative(row.i64("updated_at_ms"));
  return out;
}

}  // namespace

std::expected<TelemetryAggregate, std::string> aggregate_thread_telemetry(
    const AppStatePool& pool, std::string_view workspace_id, std::string_view thread_id) {
  return with_connection(
      pool,
      [&](SQLite::Database& database) {
        SQLite::Statement query(
            database,
            fmt::format(
                "{}WHERE workspace_id = ? AND thread_id = ? AND completed_at_ms IS NOT NULL",
                kAggregateColumns));
        query.bind(1, std::string(text::trim_white_space(workspace_id)));
        query.bind(2, std::string(text::trim_white_space(thread_id)));
        return read_aggregate(query);
      },
      [&](std::string_view cause) {
        return fmt::format("Failed to aggregate telemetry for thread `{}` in workspace `{}`: {}",
                           thread_id, workspace_id, cause);
      });
}

std::expected<TelemetryAggregate, std::string> aggregate_daily_telemetry(const AppStatePool& pool,
                                                                         std::int64_t day_start_ms,
                                                                         std::int64_t day_end_ms) {
  return with_connection(
      pool,
      [&](SQLite::Database& database) {
        SQLite::Statement query(
            database,
            fmt::format("{}WHERE completed_at_ms >= ? AND completed_at_ms < ?", kAggregateColumns));
        query.bind(1, static_cast<std::int64_t>(day_start_ms));
        query.bind(2, static_cast<std::int64_t>(day_end_ms));
        return read_aggregate(query);
      },
      [](std::string_view cause) {
        return fmt::format("Failed to aggregate daily telemetry: {}", cause);
      });
}

std::expected<std::optional<ThreadTurnTelemetryRow>, std::string> load_latest_thread_telemetry(
    const AppStatePool& pool, std::string_view workspace_id, std::string_view thread_id) {
  return with_connection(
      pool,
      [&](SQLite::Database& database) -> std::optional<ThreadTurnTelemetryRow> {
        SQLite::Statement query(database, kLatestRowStatement);
        query.bind(1, std::string(text::trim_white_space(workspace_id)));
        query.bind(2, std::string(text::trim_white_space(thread_id)));
        if (!query.executeStep()) return std::nullopt;
        return read_row(query);
      },
      [&](std::string_view cause) {
        return fmt::format("Failed to load latest telemetry for thread `{}` in workspace `{}`: {}",
                           thread_id, workspace_id, cause);
      });
}

ThreadTelemetrySummaryOutcomes query_thread_telemetry_summary(const AppStatePool& pool,
                                                              std::string_view workspace_id,
                                                              std::string_view thread_id,
                                                              std::int64_t day_start_ms,
                                                              std::int64_t day_end_ms) {
  auto thread = std::async(std::launch::async, [&] {
    return aggregate_thread_telemetry(pool, workspace_id, thread_id);
  });
  auto daily = std::async(std::launch::async, [&] {
    return aggregate_daily_telemetry(pool, day_start_ms, day_end_ms);
  });
  auto latest = load_latest_thread_telemetry(pool, workspace_id, thread_id);
  return {thread.get(), daily.get(), std::move(latest)};
}

}  // namespace zazava::app_state
