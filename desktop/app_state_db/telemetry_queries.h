#pragma once

// Read side of thread_turn_telemetry (one row per agent turn, written by the
// desktop program and by the session broker): a thread's totals, a day's
// totals over every thread, and a thread's latest completed turn. Turns whose
// completed_at_ms is NULL (still running or never finished) count nowhere.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/app_state_db/app_state_db.h"

namespace zazava::app_state {

struct TelemetryAggregate {
  std::int64_t input_tokens = 0;
  std::int64_t cached_input_tokens = 0;
  std::int64_t cache_write_input_tokens = 0;
  std::int64_t output_tokens = 0;
  std::int64_t reasoning_output_tokens = 0;
  std::int64_t total_tokens = 0;
  std::optional<double> estimated_cost_usd;  // none when no turn has a cost
  std::uint64_t completed_turn_count = 0;
  std::uint64_t unpriced_turn_count = 0;
  std::optional<std::uint64_t> coverage_started_at_ms;
  std::vector<std::string> pricing_versions;  // ascending byte order

  bool operator==(const TelemetryAggregate&) const = default;
};

// One stored row; times read as non-negative (a negative value reads as 0),
// token counts keep their sign.
struct ThreadTurnTelemetryRow {
  std::string workspace_id;
  std::string thread_id;
  std::string turn_id;
  std::string profile_id;
  std::optional<std::string> provider_id;
  std::optional<std::string> supplier_id;
  std::optional<std::string> model_id;
  std::optional<std::string> service_tier;
  std::string status;
  std::uint64_t revision = 0;
  std::uint64_t started_at_ms = 0;
  std::optional<std::uint64_t> first_token_at_ms;
  std::optional<std::uint64_t> completed_at_ms;
  std::optional<std::uint64_t> total_latency_ms;
  std::optional<std::uint64_t> first_token_latency_ms;
  std::uint64_t generation_duration_ms = 0;
  std::int64_t generation_output_tokens = 0;
  std::int64_t input_tokens = 0;
  std::int64_t cached_input_tokens = 0;
  std::int64_t cache_write_input_tokens = 0;
  std::int64_t output_tokens = 0;
  std::int64_t reasoning_output_tokens = 0;
  std::int64_t total_tokens = 0;
  std::optional<double> estimated_cost_usd;
  bool has_unpriced_usage = false;
  std::optional<std::string> pricing_version;
  std::optional<std::string> pricing_model_ids_json;  // stored text, not parsed
  std::uint64_t created_at_ms = 0;
  std::uint64_t updated_at_ms = 0;

  bool operator==(const ThreadTurnTelemetryRow&) const = default;
};

// Totals over the thread's completed turns; ids are trimmed before use.
// Error: "Failed to aggregate telemetry for thread `{thread}` in workspace
// `{workspace}`: ..." with the ids as passed.
std::expected<TelemetryAggregate, std::string> aggregate_thread_telemetry(
    const AppStatePool& pool, std::string_view workspace_id, std::string_view thread_id);

// Totals over the turns of every thread completed in [day_start_ms,
// day_end_ms). Error: "Failed to aggregate daily telemetry: ...".
std::expected<TelemetryAggregate, std::string> aggregate_daily_telemetry(const AppStatePool& pool,
                                                                         std::int64_t day_start_ms,
                                                                         std::int64_t day_end_ms);

// The thread's most recently completed turn (latest completion, then latest
// update, then greatest turn id), or none. Error: "Failed to load latest
// telemetry for thread `{thread}` in workspace `{workspace}`: ...".
std::expected<std::optional<ThreadTurnTelemetryRow>, std::string> load_latest_thread_telemetry(
    const AppStatePool& pool, std::string_view workspace_id, std::string_view thread_id);

struct ThreadTelemetrySummaryOutcomes {
  std::expected<TelemetryAggregate, std::string> thread;
  std::expected<TelemetryAggregate, std::string> daily;
  std::expected<std::optional<ThreadTurnTelemetryRow>, std::string> latest;
};

// Runs the three reads at the same time, each on its own connection; one
// failing leaves the other two outcomes intact. They share no snapshot.
ThreadTelemetrySummaryOutcomes query_thread_telemetry_summary(const AppStatePool& pool,
                                                              std::string_view workspace_id,
                                                              std::string_view thread_id,
                                                              std::int64_t day_start_ms,
                                                              std::int64_t day_end_ms);

}  // namespace zazava::app_state
