#include "desktop/agent/telemetry/turn_telemetry_tracker.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

namespace zazava::agent {
namespace {

bridge::AppServerEvent event(std::string_view message, std::uint64_t at,
                             std::string profile = "p1") {
  bridge::AppServerEvent e;
  e.workspace_id = "w1";
  e.profile_id = std::move(profile);
  e.session_key = "w1::p1";
  e.emitted_at_ms = at;
  e.message = boost::json::parse(message);
  return e;
}

std::string started(std::string_view turn) {
  return R"({"method":"turn/started","params":{"threadId":"t1","turn":{"id":")" +
         std::string(turn) + R"("}}})";
}

std::string completed(std::string_view turn, std::string_view extra = "") {
  return R"({"method":"turn/completed","params":{"threadId":"t1","turn":{"id":")" +
         std::string(turn) + R"(")" + std::string(extra) + "}}}";
}

std::string delta(std::string_view text = "hi") {
  return R"({"method":"item/agentMessage/delta","params":{"threadId":"t1","turnId":"u1","delta":")" +
         std::string(text) + R"("}})";
}

std::string usage(std::int64_t total_input, std::int64_t total_output, std::int64_t last_input,
                  std::int64_t last_output) {
  auto counts = [](std::int64_t input, std::int64_t output) {
    return R"({"totalTokens":)" + std::to_string(input + output) + R"(,"inputTokens":)" +
           std::to_string(input) + R"(,"outputTokens":)" + std::to_string(output) + "}";
  };
  return R"({"method":"thread/tokenUsage/updated","params":{"threadId":"t1","turnId":"u1",)"
         R"("tokenUsage":{"total":)" +
         counts(total_input, total_output) + R"(,"last":)" + counts(last_input, last_output) +
         "}}}";
}

TurnTelemetryRegistration registration(std::optional<std::string> model = "gpt-5.4",
                                       std::optional<std::string> tier = std::nullopt) {
  TurnTelemetryRegistration r;
  r.workspace_id = "w1";
  r.thread_id = "t1";
  r.turn_id = "u1";
  r.profile_id = "p1";
  r.provider_id = "provider";
  r.supplier_id = "supplier";
  r.model_id = std::move(model);
  r.service_tier = std::move(tier);
  return r;
}

TEST(TurnTelemetryTracker, ACompletedTurnIsHandedOverOnceRegistered) {
  TurnTelemetryTracker tracker;
  EXPECT_FALSE(tracker.record_turn_telemetry_event(event(started("u1"), 1'000)));
  EXPECT_FALSE(tracker.record_turn_telemetry_event(event(delta(), 1'200)));
  EXPECT_FALSE(tracker.record_turn_telemetry_event(event(usage(100, 10, 100, 10), 1'500)));
  EXPECT_FALSE(tracker.record_turn_telemetry_event(
      event(completed("u1", R"(,"status":"  ","completedAt":3)"), 2'000)));

  auto record = tracker.register_turn_telemetry(registration(), 2'500);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->status, "completed");
  EXPECT_EQ(record->model_id, "gpt-5.4");
  EXPECT_EQ(record->provider_id, "provider");
  EXPECT_EQ(record->started_at_ms, 1'000u);
  EXPECT_EQ(record->first_token_at_ms, 1'200u);
  EXPECT_EQ(record->completed_at_ms, 3'000u);
  EXPECT_EQ(record->total_latency_ms, 1'000u);
  EXPECT_EQ(record->generation_duration_ms, 300u);
  EXPECT_EQ(record->generation_output_tokens, 10);
  EXPECT_EQ(record->input_tokens, 100);
  EXPECT_EQ(record->total_tokens, 110);
  // The sample gets the registered model, so the turn is priced.
  EXPECT_EQ(record->pricing_model_ids, std::vector<std::string>{"gpt-5.4"});
  EXPECT_FALSE(record->has_unpriced_usage);
  const auto revision = record->revision;

  // Usage after completion gives a newer record with larger sums.
  auto later = tracker.record_turn_telemetry_event(event(usage(150, 20, 50, 10), 4'000));
  ASSERT_TRUE(later);
  EXPECT_GT(later->revision, revision);
  EXPECT_EQ(later->input_tokens, 150);
}

TEST(TurnTelemetryTracker, RegistrationFirstStartsAtRegistrationUntilTurnStarted) {
  TurnTelemetryTracker tracker;
  EXPECT_FALSE(tracker.register_turn_telemetry(registration(), 500));
  EXPECT_FALSE(tracker.record_turn_telemetry_event(event(started("u1"), 800)));
  EXPECT_FALSE(tracker.record_turn_telemetry_event(event(started("u1"), 900)));
  auto record =
      tracker.record_turn_telemetry_event(event(completed("u1", R"(,"durationMs":42)"), 1'000));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->started_at_ms, 800u);
  EXPECT_EQ(record->created_at_ms, 500u);
  EXPECT_EQ(record->total_latency_ms, 42u);
  EXPECT_EQ(record->status, "completed");
}

TEST(TurnTelemetryTracker, CompletionTimesFollowTheirRules) {
  struct Case {
    std::string_view extra;
    std::uint64_t at;
    std::optional<std::uint64_t> completed;
    std::optional<std::uint64_t> latency;
  } cases[] = {
      {R"(,"completedAt":7)", 2'000, 7'000, 1'000},
      {R"(,"completedAt":-7)", 2'000, 2'000, 1'000},
      {R"(,"completedAt":7.5)", 2'000, 2'000, 1'000},
      {"", 500, 500, std::nullopt},  // before the start: no latency
  };
  for (const auto& c : cases) {
    TurnTelemetryTracker tracker;
    tracker.register_turn_telemetry(registration(), 1'000);
    auto record = tracker.record_turn_telemetry_event(event(completed("u1", c.extra), c.at));
    ASSERT_TRUE(record) << c.extra;
    EXPECT_EQ(record->completed_at_ms, c.completed) << c.extra;
    EXPECT_EQ(record->total_latency_ms, c.latency) << c.extra;
  }
}

TEST(TurnTelemetryTracker, UsageIsAppliedOnlyWhenItAddsUp) {
  TurnTelemetryTracker tracker;
  tracker.register_turn_telemetry(registration(), 100);
  tracker.record_turn_telemetry_event(event(completed("u1"), 200));
  // A fresh tracker's first update whose total exceeds its last: remembered only.
  EXPECT_FALSE(tracker.record_turn_telemetry_event(event(usage(500, 50, 100, 10), 300)));
  // The next one accounts exactly for the difference.
  auto applied = tracker.record_turn_telemetry_event(event(usage(600, 60, 100, 10), 400));
  ASSERT_TRUE(applied);
  EXPECT_EQ(applied->input_tokens, 100);
  const auto revision = applied->revision;
  // Empty usage changes nothing.
  EXPECT_FALSE(tracker.record_turn_telemetry_event(event(usage(600, 60, 0, 0), 500)));
  // thread/closed forgets the total: the next update must equal its last.
  tracker.record_turn_telemetry_event(
      event(R"({"method":"thread/closed","params":{"threadId":"t1"}})", 600));
  auto again = tracker.record_turn_telemetry_event(event(usage(20, 2, 20, 2), 800));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->revision, revision + 1);
  tracker.record_turn_telemetry_event(
      event(R"({"method":"thread/deleted","params":{"threadId":"t1"}})", 900));
  EXPECT_FALSE(tracker.record_turn_telemetry_event(event(usage(700, 70, 100, 10), 1'000)));
}

TEST(TurnTelemetryTracker, RerouteAndRegistrationDecideModelAndTier) {
  TurnTelemetryTracker tracker;
  tracker.record_turn_telemetry_event(event(started("u1"), 100));
  tracker.record_turn_telemetry_event(event(usage(10, 1, 10, 1), 150));
  tracker.record_turn_telemetry_event(event(
      R"({"method":"model/rerouted","params":{"threadId":"t1","turnId":"u1","toModel":" gpt-5.2 "}})",
      160));
  tracker.record_turn_telemetry_event(event(usage(20, 2, 10, 1), 170));
  tracker.record_turn_telemetry_event(event(completed("u1"), 200));
  auto record = tracker.register_turn_telemetry(registration("gpt-5.4", "standard"), 300);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->model_id, "gpt-5.2");
  EXPECT_EQ(record->service_tier, "standard");
  // The first sample had no model and took the registered one.
  EXPECT_EQ(record->pricing_model_ids, (std::vector<std::string>{"gpt-5.2", "gpt-5.4"}));

  // A registration without a tier clears it; one without a model keeps it.
  auto cleared = tracker.register_turn_telemetry(registration(std::nullopt, std::nullopt), 400);
  ASSERT_TRUE(cleared);
  EXPECT_EQ(cleared->model_id, "gpt-5.2");
  EXPECT_FALSE(cleared->service_tier);
}

TEST(TurnTelemetryTracker, DeltasAndCompletionOfUnknownOrFinishedTurnsChangeNothing) {
  TurnTelemetryTracker tracker;
  EXPECT_FALSE(tracker.record_turn_telemetry_event(event(delta(), 100)));
  EXPECT_FALSE(tracker.record_turn_telemetry_event(event(completed("u1"), 100)));
  EXPECT_EQ(tracker.tracked_turns(), 0u);
  tracker.register_turn_telemetry(registration(), 100);
  EXPECT_FALSE(tracker.record_turn_telemetry_event(event(delta("   "), 150)));
  auto first = tracker.record_turn_telemetry_event(event(completed("u1"), 200));
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->first_token_at_ms);
  EXPECT_FALSE(tracker.record_turn_telemetry_event(event(completed("u1"), 300)));
}

TEST(TurnTelemetryTracker, EvictionDropsTheOldestCompletedTurnsOnly) {
  TurnTelemetryTracker tracker;
  auto reg = [](int i) {
    TurnTelemetryRegistration r;
    r.workspace_id = "w1";
    r.thread_id = "t1";
    r.turn_id = "u" + std::to_string(i);
    r.profile_id = "p1";
    return r;
  };
  for (int i = 0; i < 513; ++i)
    tracker.register_turn_telemetry(reg(i), 1);
  EXPECT_EQ(tracker.tracked_turns(), 513u);  // all in progress
  tracker.record_turn_telemetry_event(event(completed("u0"), 2));
  EXPECT_EQ(tracker.tracked_turns(), 512u);  // the completed one went
  // Its key is gone: a late registration starts a new turn.
  EXPECT_FALSE(tracker.register_turn_telemetry(reg(0), 3));
}

}  // namespace
}  // namespace zazava::agent
