#pragma once
// Follows every agent turn from the agent's own messages and from the
// registration of its "turn/start" exchange, and hands back one telemetry
// record whenever a registered and completed turn changes. The tracker never
// writes anything itself: its callers persist the records
// (turn_telemetry_store.h). The desktop has one tracker for the sessions it
// runs itself, the session broker one for the sessions it hosts.

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "desktop/agent/telemetry/pricing_catalog.h"
#include "desktop/app_state_db/app_state_db.h"
#include "desktop/bridge/app_server_event.h"

namespace zazava::agent {

// The table keeps at most this many turns (turns in progress excepted).
inline constexpr std::size_t kMaxTrackedTurns = 512;

// What a turn's "turn/start" exchange tells (see turn_start_exchange.h).
struct TurnTelemetryRegistration {
  std::string workspace_id;
  std::string thread_id;
  std::string turn_id;
  std::string profile_id;
  std::optional<std::string> provider_id;
  std::optional<std::string> supplier_id;
  std::optional<std::string> model_id;
  std::optional<std::string> service_tier;
};

// One row of thread_turn_telemetry, as the tracker hands it over.
struct TurnTelemetryRecord {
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
  std::vector<std::string> pricing_model_ids;
  std::uint64_t created_at_ms = 0;
  std::uint64_t updated_at_ms = 0;
};

// What the tracker knows of one turn.
struct TurnTelemetryState {
  std::optional<std::uint64_t> first_token_at_ms;
  std::optional<std::uint64_t> completed_at_ms;
  std::optional<std::uint64_t> total_latency_ms;
  std::optional<std::uint64_t> generation_window_start_ms;
  std::string workspace_id;
  std::string thread_id;
  std::string turn_id;
  std::string profile_id;
  std::string status;
  std::vector<UsageSample> usage_samples;
  std::optional<std::string> provider_id;
  std::optional<std::string> supplier_id;
  std::optional<std::string> model_id;
  std::optional<std::string> service_tier;
  std::uint64_t revision = 1;
  std::uint64_t started_at_ms = 0;
  std::uint64_t generation_duration_ms = 0;
  std::int64_t generation_output_tokens = 0;
  TokenUsageCounts sums;
  std::uint64_t created_at_ms = 0;
  std::uint64_t updated_at_ms = 0;
  bool turn_started_seen = false;
  bool registered = false;
  bool rerouted = false;
};

class TurnTelemetryTracker {
 public:
  explicit TurnTelemetryTracker(std::optional<app_state::AppStatePool> database = std::nullopt)
      : database_(std::move(database)) {}

  // The handle the callers write records through.
  const std::optional<app_state::AppStatePool>& database() const { return database_; }

  // One agent message; the record of a registered, completed turn it changed.
  std::optional<TurnTelemetryRecord> record_turn_telemetry_event(
      const bridge::AppServerEvent& event);

  // The start of a turn; the record when the turn had already completed.
  std::optional<TurnTelemetryRecord> register_turn_telemetry(
      const TurnTelemetryRegistration& registration, std::uint64_t now_ms);

  std::size_t tracked_turns() const;

 private:
  using Key = std::tuple<std::string, std::string, std::string>;

  void evict_locked();
  std::optional<TurnTelemetryRecord> on_turn_completed(const Key& key,
                                                       const bridge::AppServerEvent& event,
                                                       const boost::json::object* params,
                                                       std::uint64_t at);
  std::optional<TurnTelemetryRecord> on_token_usage(const Key& key,
                                                    const bridge::AppServerEvent& event,
                                                    const boost::json::object* params,
                                                    std::uint64_t at);

  std::optional<app_state::AppStatePool> database_;
  mutable std::mutex mutex_;
  std::deque<Key> order_;
  std::map<Key, TurnTelemetryState> turns_;
  std::map<std::pair<std::string, std::string>, TokenUsageCounts> thread_totals_;
};

// The six counters of a `total` or `last` object (missing, zero, negative,
// too large or fractional counts read as 0).
TokenUsageCounts read_token_usage_counts(const boost::json::value* usage);

// The record of a state, priced against the built-in table.
TurnTelemetryRecord finish_turn_telemetry(const TurnTelemetryState& state);

}  // namespace zazava::agent
