#include "desktop/agent/telemetry/turn_telemetry_store.h"

#include <limits>

#include <SQLiteCpp/Statement.h>
#include <fmt/format.h>
#include <boost/json/array.hpp>
#include <boost/json/serialize.hpp>

#include "common/text/unicode_text.h"

namespace zazava::agent {
namespace {

constexpr const char* kUpsertStatement =
    "INSERT INTO thread_turn_telemetry ("
    "workspace_id, thread_id, turn_id, profile_id, provider_id, supplier_id, model_id, "
    "service_tier, status, revision, started_at_ms, first_token_at_ms, completed_at_ms, "
    "total_latency_ms, first_token_latency_ms, generation_duration_ms, generation_output_tokens, "
    "input_tokens, cached_input_tokens, cache_write_input_tokens, output_tokens, "
    "reasoning_output_tokens, total_tokens, estimated_cost_usd, has_unpriced_usage, "
    "pricing_version, pricing_model_ids_json, created_at_ms, updated_at_ms) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?) "
    "ON CONFLICT(workspace_id, thread_id, turn_id) DO UPDATE SET "
    "profile_id = excluded.profile_id, provider_id = excluded.provider_id, "
    "supplier_id = excluded.supplier_id, model_id = excluded.model_id, "
    "service_tier = excluded.service_tier, status = excluded.status, "
    "revision = excluded.revision, started_at_ms = excluded.started_at_ms, "
    "first_token_at_ms = excluded.first_token_at_ms, completed_at_ms = excluded.completed_at_ms, "
    "total_latency_ms = excluded.total_latency_ms, "
    "first_token_latency_ms = excluded.first_token_latency_ms, "
    "generation_duration_ms = excluded.generation_duration_ms, "
    "generation_output_tokens = excluded.generation_output_tokens, "
    "input_tokens = excluded.input_tokens, cached_input_tokens = excluded.cached_input_tokens, "
    "cache_write_input_tokens = excluded.cache_write_input_tokens, "
    "output_tokens = excluded.output_tokens, "
    "reasoning_output_tokens = excluded.reasoning_output_tokens, "
    "total_tokens = excluded.total_tokens, estimated_cost_usd = excluded.estimated_cost_usd, "
    "has_unpriced_usage = excluded.has_unpriced_usage, "
    "pricing_version = excluded.pricing_version, "
    "pricing_model_ids_json = excluded.pricing_model_ids_json, "
    "updated_at_ms = excluded.updated_at_ms "
    "WHERE excluded.revision > thread_turn_telemetry.revision";

std::int64_t as_i64(std::uint64_t value) {
  constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(value > max ? max : value);
}

std::string trimmed(const std::string& text) {
  return std::string(text::trim_white_space(text));
}

class Binder {
 public:
  explicit Binder(SQLite::Statement& statement) : statement_(statement) {}
  void text(const std::string& value) { statement_.bind(++index_, value); }
  void text(const std::optional<std::string>& value) {
    if (value) {
      statement_.bind(++index_, *value);
    } else {
      statement_.bind(++index_);
    }
  }
  void integer(std::int64_t value) { statement_.bind(++index_, value); }
  void integer(const std::optional<std::uint64_t>& value) {
    if (value) {
      statement_.bind(++index_, as_i64(*value));
    } else {
      statement_.bind(++index_);
    }
  }
  void real(const std::optional<double>& value) {
    if (value) {
      statement_.bind(++index_, *value);
    } else {
      statement_.bind(++index_);
    }
  }

 private:
  SQLite::Statement& statement_;
  int index_ = 0;
};

std::int64_t not_negative(std::int64_t value) {
  return value < 0 ? 0 : value;
}

}  // namespace

std::expected<ThreadTelemetryUpdatedEvent, std::string> upsert_turn_telemetry(
    const app_state::AppStatePool& pool, const TurnTelemetryRecord& record) {
  std::optional<std::string> pricing_model_ids;
  if (!record.pricing_model_ids.empty()) {
    boost::json::array ids;
    for (const auto& id : record.pricing_model_ids)
      ids.emplace_back(id);
    pricing_model_ids = boost::json::serialize(ids);
  }
  std::optional<std::uint64_t> first_token_latency;
  if (record.first_token_at_ms && *record.first_token_at_ms >= record.started_at_ms) {
    first_token_latency = *record.first_token_at_ms - record.started_at_ms;
  }
  auto failure = [&](std::string_view error) {
    return std::unexpected(
        fmt::format("Failed to upsert telemetry for turn `{}` in thread `{}`: {}", record.turn_id,
                    record.thread_id, error));
  };
  auto connection = pool.acquire();
  if (!connection) return failure(connection.error());
  try {
    SQLite::Statement statement(**connection, kUpsertStatement);
    Binder bind(statement);
    bind.text(trimmed(record.workspace_id));
    bind.text(trimmed(record.thread_id));
    bind.text(trimmed(record.turn_id));
    bind.text(trimmed(record.profile_id));
    bind.text(record.provider_id);
    bind.text(record.supplier_id);
    bind.text(record.model_id);
    bind.text(record.service_tier);
    bind.text(trimmed(record.status));
    bind.integer(as_i64(record.revision));
    bind.integer(as_i64(record.started_at_ms));
    bind.integer(record.first_token_at_ms);
    bind.integer(record.completed_at_ms);
    bind.integer(record.total_latency_ms);
    bind.integer(first_token_latency);
    bind.integer(as_i64(record.generation_duration_ms));
    bind.integer(not_negative(record.generation_output_tokens));
    bind.integer(not_negative(record.input_tokens));
    bind.integer(not_negative(record.cached_input_tokens));
    bind.integer(not_negative(record.cache_write_input_tokens));
    bind.integer(not_negative(record.output_tokens));
    bind.integer(not_negative(record.reasoning_output_tokens));
    bind.integer(not_negative(record.total_tokens));
    bind.real(record.estimated_cost_usd);
    bind.integer(record.has_unpriced_usage ? 1 : 0);
    bind.text(record.pricing_version);
    bind.text(pricing_model_ids);
    bind.integer(as_i64(record.created_at_ms));
    bind.integer(as_i64(record.updated_at_ms));
    statement.exec();
  } catch (const std::exception& error) {
    connection->discard();
    return failure(sqlite::describe_sqlite_error(error));
  }
  return ThreadTelemetryUpdatedEvent{record.workspace_id, record.thread_id, record.turn_id,
                                     record.completed_at_ms};
}

}  // namespace zazava::agent
