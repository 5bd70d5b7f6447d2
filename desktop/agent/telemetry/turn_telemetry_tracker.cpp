#include "desktop/agent/telemetry/turn_telemetry_tracker.h"

#include <limits>

#include <boost/json/object.hpp>

#include "common/text/unicode_text.h"
#include "common/util/clock.h"

namespace zazava::agent {
namespace {

constexpr std::int64_t kMaxI64 = std::numeric_limits<std::int64_t>::max();
constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();

const boost::json::object* as_object(const boost::json::value* value) {
  return value != nullptr ? value->if_object() : nullptr;
}

const boost::json::value* member(const boost::json::object* object, std::string_view key) {
  return object != nullptr ? object->if_contains(key) : nullptr;
}

// A string trimmed of white space; blank or not a string counts as absent.
std::optional<std::string> text_member(const boost::json::object* object, std::string_view key) {
  const auto* value = member(object, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  const auto trimmed = text::trim_white_space(std::string_view(value->get_string()));
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// An integer from 0 to 2^63-1.
std::optional<std::uint64_t> integer_member(const boost::json::object* object,
                                            std::string_view key) {
  const auto* value = member(object, key);
  if (value == nullptr) return std::nullopt;
  if (value->is_int64()) {
    if (value->get_int64() < 0) return std::nullopt;
    return static_cast<std::uint64_t>(value->get_int64());
  }
  if (value->is_uint64() && value->get_uint64() <= static_cast<std::uint64_t>(kMaxI64)) {
    return value->get_uint64();
  }
  return std::nullopt;
}

// A counter from 1 to 2^63-1; everything else reads as 0.
std::int64_t counter(const boost::json::object* object, std::string_view key) {
  auto value = integer_member(object, key);
  return value ? static_cast<std::int64_t>(*value) : 0;
}

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    return b > 0 ? kMaxI64 : std::numeric_limits<std::int64_t>::min();
  }
  return sum;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  std::uint64_t sum = 0;
  return __builtin_add_overflow(a, b, &sum) ? kMaxU64 : sum;
}

void touch(TurnTelemetryState& state, std::uint64_t at) {
  state.revision = saturating_add(state.revision, std::uint64_t{1});
  state.updated_at_ms = at;
}

bool is_completed(const TurnTelemetryState& state) {
  return state.completed_at_ms.has_value();
}

// previous + last == total (no overflow), or last == total without a
// previous total.
bool usage_adds_up(const std::optional<TokenUsageCounts>& previous, const TokenUsageCounts& last,
                   const TokenUsageCounts& total) {
  if (!previous) return last == total;
  auto adds = [](std::int64_t a, std::int64_t b, std::int64_t expected) {
    std::int64_t sum = 0;
    return !__builtin_add_overflow(a, b, &sum) && sum == expected;
  };
  return adds(previous->total_tokens, last.total_tokens, total.total_tokens) &&
         adds(previous->input_tokens, last.input_tokens, total.input_tokens) &&
         adds(previous->cached_input_tokens, last.cached_input_tokens, total.cached_input_tokens) &&
         adds(previous->cache_write_input_tokens, last.cache_write_input_tokens,
              total.cache_write_input_tokens) &&
         adds(previous->output_tokens, last.output_tokens, total.output_tokens) &&
         adds(previous->reasoning_output_tokens, last.reasoning_output_tokens,
              total.reasoning_output_tokens);
}

// False when the usage is empty (nothing applied).
bool apply_token_usage(TurnTelemetryState& state, const TokenUsageCounts& usage, std::uint64_t at) {
  if (usage.input_tokens == 0 && usage.cached_input_tokens == 0 &&
      usage.cache_write_input_tokens == 0 && usage.output_tokens == 0) {
    return false;
  }
  if (usage.output_tokens > 0 && state.generation_window_start_ms &&
      at > *state.generation_window_start_ms) {
    state.generation_duration_ms =
        saturating_add(state.generation_duration_ms, at - *state.generation_window_start_ms);
    state.generation_output_tokens =
        saturating_add(state.generation_output_tokens, usage.output_tokens);
  }
  state.generation_window_start_ms.reset();
  auto& sums = state.sums;
  sums.total_tokens = saturating_add(sums.total_tokens, usage.total_tokens);
  sums.input_tokens = saturating_add(sums.input_tokens, usage.input_tokens);
  sums.cached_input_tokens = saturating_add(sums.cached_input_tokens, usage.cached_input_tokens);
  sums.cache_write_input_tokens =
      saturating_add(sums.cache_write_input_tokens, usage.cache_write_input_tokens);
  sums.output_tokens = saturating_add(sums.output_tokens, usage.output_tokens);
  sums.reasoning_output_tokens =
      saturating_add(sums.reasoning_output_tokens, usage.reasoning_output_tokens);
  state.usage_samples.push_back(UsageSample{state.model_id, state.service_tier, usage});
  touch(state, at);
  return true;
}

bool is_output_delta(std::string_view method) {
  return method == "item/agentMessage/delta" || method == "item/plan/delta" ||
         method == "item/reasoning/textDelta" || method == "item/reasoning/summaryTextDelta";
}

}  // namespace

TokenUsageCounts read_token_usage_counts(const boost::json::value* usage) {
  const auto* object = as_object(usage);
  TokenUsageCounts counts;
  counts.total_tokens = counter(object, "totalTokens");
  counts.input_tokens = counter(object, "inputTokens");
  counts.cached_input_tokens = counter(object, "cachedInputTokens");
  counts.cache_write_input_tokens = counter(object, "cacheWriteInputTokens");
  counts.output_tokens = counter(object, "outputTokens");
  counts.reasoning_output_tokens = counter(object, "reasoningOutputTokens");
  return counts;
}

TurnTelemetryRecord finish_turn_telemetry(const TurnTelemetryState& state) {
  TurnTelemetryRecord record;
  record.workspace_id = state.workspace_id;
  record.thread_id = state.thread_id;
  record.turn_id = state.turn_id;
  record.profile_id = state.profile_id;
  record.provider_id = state.provider_id;
  record.supplier_id = state.supplier_id;
  record.model_id = state.model_id;
  record.service_tier = state.service_tier;
  record.status = state.status;
  record.revision = state.revision;
  record.started_at_ms = state.started_at_ms;
  record.first_token_at_ms = state.first_token_at_ms;
  record.completed_at_ms = state.completed_at_ms;
  record.total_latency_ms = state.total_latency_ms;
  record.generation_duration_ms = state.generation_duration_ms;
  record.generation_output_tokens = state.generation_output_tokens;
  record.input_tokens = state.sums.input_tokens;
  record.cached_input_tokens = state.sums.cached_input_tokens;
  record.cache_write_input_tokens = state.sums.cache_write_input_tokens;
  record.output_tokens = state.sums.output_tokens;
  record.reasoning_output_tokens = state.sums.reasoning_output_tokens;
  record.total_tokens = state.sums.total_tokens;
  auto cost = estimate_turn_cost(state.usage_samples);
  record.estimated_cost_usd = cost.estimated_cost_usd;
  record.has_unpriced_usage = cost.has_unpriced_usage;
  record.pricing_version = std::move(cost.pricing_version);
  record.pricing_model_ids = std::move(cost.pricing_model_ids);
  record.created_at_ms = state.created_at_ms;
  record.updated_at_ms = state.updated_at_ms;
  return record;
}

std::size_t TurnTelemetryTracker::tracked_turns() const {
  std::lock_guard lock(mutex_);
  return turns_.size();
}

void TurnTelemetryTracker::evict_locked() {
  std::size_t in_progress_seen = 0;
  while (turns_.size() > kMaxTrackedTurns && !order_.empty()) {
    Key key = std::move(order_.front());
    order_.pop_front();
    auto found = turns_.find(key);
    if (found != turns_.end() && !is_completed(found->second)) {
      order_.push_back(std::move(key));
      if (++in_progress_seen >= order_.size()) return;
      continue;
    }
    if (found != turns_.end()) turns_.erase(found);
    in_progress_seen = 0;
  }
}

std::optional<TurnTelemetryRecord> TurnTelemetryTracker::record_turn_telemetry_event(
    const bridge::AppServerEvent& event) {
  const std::uint64_t at = event.emitted_at_ms ? *event.emitted_at_ms : now_ms();
  const auto* message = event.message.if_object();
  if (message == nullptr) return std::nullopt;
  const auto* method_value = message->if_contains("method");
  if (method_value == nullptr || !method_value->is_string()) return std::nullopt;
  const std::string_view method = method_value->get_string();
  const auto* params = as_object(message->if_contains("params"));

  // The key of a message naming its turn by `turnId`.
  auto message_key = [&]() -> std::optional<Key> {
    auto thread_id = text_member(params, "threadId");
    auto turn_id = text_member(params, "turnId");
    if (!thread_id || !turn_id) return std::nullopt;
    return Key{event.workspace_id, std::move(*thread_id), std::move(*turn_id)};
  };
  // The key of a message carrying the turn object.
  auto turn_key = [&]() -> std::optional<Key> {
    auto thread_id = text_member(params, "threadId");
    auto turn_id = text_member(as_object(member(params, "turn")), "id");
    if (!thread_id || !turn_id) return std::nullopt;
    return Key{event.workspace_id, std::move(*thread_id), std::move(*turn_id)};
  };

  std::lock_guard lock(mutex_);
  if (method == "turn/started") {
    auto key = turn_key();
    if (!key) return std::nullopt;
    if (auto found = turns_.find(*key); found != turns_.end()) {
      auto& state = found->second;
      if (!is_completed(state) && !state.turn_started_seen) {
        state.profile_id = event.profile_id;
        state.status = "inProgress";
        state.started_at_ms = at;
        state.turn_started_seen = true;
        touch(state, at);
      }
      return std::nullopt;
    }
    TurnTelemetryState state;
    std::tie(state.workspace_id, state.thread_id, state.turn_id) = *key;
    state.profile_id = event.profile_id;
    state.status = "inProgress";
    state.started_at_ms = state.created_at_ms = state.updated_at_ms = at;
    state.turn_started_seen = true;
    order_.push_back(*key);
    turns_.emplace(std::move(*key), std::move(state));
    evict_locked();
    return std::nullopt;
  }
  if (method == "turn/completed") {
    auto key = turn_key();
    if (!key) return std::nullopt;
    return on_turn_completed(*key, event, params, at);
  }
  if (method == "thread/closed" || method == "thread/deleted") {
    if (auto thread_id = text_member(params, "threadId")) {
      thread_totals_.erase({event.workspace_id, *thread_id});
    }
    return std::nullopt;
  }
  if (method == "model/rerouted") {
    auto key = message_key();
    if (!key) return std::nullopt;
    auto found = turns_.find(*key);
    if (found == turns_.end() || is_completed(found->second)) return std::nullopt;
    if (auto to_model = text_member(params, "toModel")) {
      found->second.model_id = std::move(*to_model);
      found->second.rerouted = true;
      touch(found->second, at);
    }
    return std::nullopt;
  }
  if (is_output_delta(method)) {
    if (!text_member(params, "delta")) return std::nullopt;
    auto key = message_key();
    if (!key) return std::nullopt;
    auto found = turns_.find(*key);
    if (found == turns_.end() || is_completed(found->second)) return std::nullopt;
    auto& state = found->second;
    if (!state.first_token_at_ms) state.first_token_at_ms = at;
    if (!state.generation_window_start_ms) state.generation_window_start_ms = at;
    touch(state, at);
    return std::nullopt;
  }
  if (method == "thread/tokenUsage/updated") {
    auto key = message_key();
    if (!key) return std::nullopt;
    return on_token_usage(*key, event, params, at);
  }
  return std::nullopt;
}

std::optional<TurnTelemetryRecord> TurnTelemetryTracker::on_turn_completed(
    const Key& key, const bridge::AppServerEvent& event, const boost::json::object* params,
    std::uint64_t at) {
  auto found = turns_.find(key);
  if (found == turns_.end() || is_completed(found->second)) return std::nullopt;
  auto& state = found->second;
  const auto* turn = as_object(member(params, "turn"));
  state.profile_id = event.profile_id;
  state.status = text_member(turn, "status").value_or("completed");
  state.revision = saturating_add(state.revision, std::uint64_t{1});
  const auto completed_at = integer_member(turn, "completedAt");
  if (completed_at && *completed_at <= kMaxU64 / 1000) {
    state.completed_at_ms = *completed_at * 1000;
  } else {
    state.completed_at_ms = at;
  }
  if (auto duration = integer_member(turn, "durationMs")) {
    state.total_latency_ms = *duration;
  } else if (at >= state.started_at_ms) {
    state.total_latency_ms = at - state.started_at_ms;
  } else {
    state.total_latency_ms.reset();
  }
  state.updated_at_ms = at;
  std::optional<TurnTelemetryRecord> record;
  if (state.registered) record = finish_turn_telemetry(state);
  evict_locked();
  return record;
}

std::optional<TurnTelemetryRecord> TurnTelemetryTracker::on_token_usage(
    const Key& key, const bridge::AppServerEvent& event, const boost::json::object* params,
    std::uint64_t at) {
  const auto* usage = as_object(member(params, "tokenUsage"));
  const TokenUsageCounts total = read_token_usage_counts(member(usage, "total"));
  const TokenUsageCounts last = read_token_usage_counts(member(usage, "last"));
  const auto totals_key = std::pair{event.workspace_id, std::get<1>(key)};
  std::optional<TokenUsageCounts> previous;
  if (auto stored = thread_totals_.find(totals_key); stored != thread_totals_.end()) {
    previous = stored->second;
  }
  thread_totals_[totals_key] = total;
  auto found = turns_.find(key);
  if (found == turns_.end()) return std::nullopt;
  if (!usage_adds_up(previous, last, total)) return std::nullopt;
  auto& state = found->second;
  if (!apply_token_usage(state, last, at)) return std::nullopt;
  if (is_completed(state) && state.registered) return finish_turn_telemetry(state);
  return std::nullopt;
}

std::optional<TurnTelemetryRecord> TurnTelemetryTracker::register_turn_telemetry(
    const TurnTelemetryRegistration& registration, std::uint64_t now) {
  Key key{registration.workspace_id, registration.thread_id, registration.turn_id};
  std::lock_guard lock(mutex_);
  if (auto found = turns_.find(key); found != turns_.end()) {
    auto& state = found->second;
    state.profile_id = registration.profile_id;
    state.provider_id = registration.provider_id;
    state.supplier_id = registration.supplier_id;
    if (registration.model_id) {
      for (auto& sample : state.usage_samples) {
        if (!sample.model_id) sample.model_id = registration.model_id;
      }
      if (!state.rerouted) state.model_id = registration.model_id;
    }
    if (registration.service_tier) {
      for (auto& sample : state.usage_samples) {
        if (!sample.service_tier) sample.service_tier = registration.service_tier;
      }
    }
    state.service_tier = registration.service_tier;
    state.registered = true;
    state.revision = saturating_add(state.revision, std::uint64_t{1});
    state.updated_at_ms = now;
    if (is_completed(state)) return finish_turn_telemetry(state);
    return std::nullopt;
  }
  TurnTelemetryState state;
  state.workspace_id = registration.workspace_id;
  state.thread_id = registration.thread_id;
  state.turn_id = registration.turn_id;
  state.profile_id = registration.profile_id;
  state.status = "inProgress";
  state.provider_id = registration.provider_id;
  state.supplier_id = registration.supplier_id;
  state.model_id = registration.model_id;
  state.service_tier = registration.service_tier;
  state.started_at_ms = state.created_at_ms = state.updated_at_ms = now;
  state.registered = true;
  order_.push_back(key);
  turns_.emplace(std::move(key), std::move(state));
  evict_locked();
  return std::nullopt;
}

}  // namespace zazava::agent
