#include "desktop/app_state_db/telemetry_queries.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <gtest/gtest.h>

#include "desktop/app_state_db/tests/app_state_db_fixture.h"

namespace zazava::app_state {
namespace {

// The columns a test sets on one turn; the others take these defaults.
struct Turn {
  std::string workspace = "w1";
  std::string thread = "t1";
  std::string turn;
  std::optional<std::int64_t> completed_at_ms;
  std::int64_t updated_at_ms = 1;
  std::int64_t started_at_ms = 100;
  std::int64_t input_tokens = 0;
  std::int64_t total_tokens = 0;
  std::optional<double> cost{};
  std::int64_t has_unpriced_usage = 0;
  std::optional<std::string> pricing_version{};
  std::int64_t revision = 1;
};

class TelemetryQueriesTest : public AppStateDbFixture {
 protected:
  void SetUp() override {
    AppStateDbFixture::SetUp();
    exec(
        "INSERT INTO workspaces (id, name, root_path, normalized_root_path, created_at_ms, "
        "updated_at_ms) VALUES ('w1', 'a', '/a', '/a', 1, 1), ('w2', 'b', '/b', '/b', 1, 1)");
  }

  void insert(const Turn& turn) {
    auto connection = pool_->acquire();
    SQLite::Statement insert(
        **connection,
        "INSERT INTO thread_turn_telemetry (workspace_id, thread_id, turn_id, profile_id, status, "
        "revision, started_at_ms, completed_at_ms, input_tokens, total_tokens, "
        "estimated_cost_usd, has_unpriced_usage, pricing_version, created_at_ms, updated_at_ms) "
        "VALUES (?, ?, ?, 'p', 'completed', ?, ?, ?, ?, ?, ?, ?, ?, 5, ?)");
    insert.bind(1, turn.workspace);
    insert.bind(2, turn.thread);
    insert.bind(3, turn.turn);
    insert.bind(4, turn.revision);
    insert.bind(5, turn.started_at_ms);
    turn.completed_at_ms ? insert.bind(6, *turn.completed_at_ms) : insert.bind(6);
    insert.bind(7, turn.input_tokens);
    insert.bind(8, turn.total_tokens);
    turn.cost ? insert.bind(9, *turn.cost) : insert.bind(9);
    insert.bind(10, turn.has_unpriced_usage);
    turn.pricing_version ? insert.bind(11, *turn.pricing_version) : insert.bind(11);
    insert.bind(12, turn.updated_at_ms);
    insert.exec();
  }
};

TEST_F(TelemetryQueriesTest, AThreadWithoutCompletedTurnsHasEmptyTotalsAndNoLatestRow) {
  insert({.turn = "running", .completed_at_ms = std::nullopt, .input_tokens = 50});
  const auto aggregate = aggregate_thread_telemetry(*pool_, "w1", "t1");
  ASSERT_TRUE(aggregate) << aggregate.error();
  EXPECT_EQ(*aggregate, TelemetryAggregate{});
  const auto latest = load_latest_thread_telemetry(*pool_, "w1", "t1");
  ASSERT_TRUE(latest) << latest.error();
  EXPECT_EQ(*latest, std::nullopt);
}

TEST_F(TelemetryQueriesTest, ThreadTotalsSumCompletedTurnsOfThatThreadOnly) {
  insert({.turn = "a",
          .completed_at_ms = 300,
          .started_at_ms = 200,
          .input_tokens = 10,
          .total_tokens = 15,
          .cost = 0.25,
          .has_unpriced_usage = 2,
          .pricing_version = "beta"});
  insert({.turn = "b",
          .completed_at_ms = 400,
          .started_at_ms = -7,
          .input_tokens = -3,
          .cost = std::nullopt,
          .pricing_version = " alpha "});
  insert({.turn = "c", .completed_at_ms = 500, .cost = 0.5, .pricing_version = std::nullopt});
  insert({.turn = "running", .completed_at_ms = std::nullopt, .input_tokens = 1000});
  insert({.thread = "t2", .turn = "other", .completed_at_ms = 300, .input_tokens = 1000});
  insert({.workspace = "w2", .turn = "other", .completed_at_ms = 300, .input_tokens = 1000});

  // Ids are trimmed before they reach SQL.
  const auto aggregate = aggregate_thread_telemetry(*pool_, " w1\u3000", "\tt1");
  ASSERT_TRUE(aggregate) << aggregate.error();
  EXPECT_EQ(aggregate->input_tokens, 7);
  EXPECT_EQ(aggregate->total_tokens, 15);
  EXPECT_EQ(aggregate->estimated_cost_usd, 0.75);
  EXPECT_EQ(aggregate->completed_turn_count, 3u);
  EXPECT_EQ(aggregate->unpriced_turn_count, 2u);
  EXPECT_EQ(aggregate->coverage_started_at_ms, 0u);  // -7 reads as 0
  EXPECT_EQ(aggregate->pricing_versions, (std::vector<std::string>{"alpha", "beta"}));
}

TEST_F(TelemetryQueriesTest, CostIsAbsentWhenNoTurnIsPriced) {
  insert({.turn = "a", .completed_at_ms = 1});
  insert({.turn = "b", .completed_at_ms = 2});
  const auto aggregate = aggregate_thread_telemetry(*pool_, "w1", "t1");
  ASSERT_TRUE(aggregate);
  EXPECT_EQ(aggregate->estimated_cost_usd, std::nullopt);
  EXPECT_EQ(aggregate->completed_turn_count, 2u);
}

TEST_F(TelemetryQueriesTest, DailyTotalsCoverAHalfOpenRangeAcrossThreads) {
  insert({.turn = "at-start", .completed_at_ms = 1000, .input_tokens = 1});
  insert({.thread = "t2", .turn = "inside", .completed_at_ms = 1500, .input_tokens = 10});
  insert({.workspace = "w2", .turn = "inside", .completed_at_ms = 1999, .input_tokens = 100});
  insert({.turn = "at-end", .completed_at_ms = 2000, .input_tokens = 1000});
  insert({.turn = "before", .completed_at_ms = 999, .input_tokens = 10000});
  const auto aggregate = aggregate_daily_telemetry(*pool_, 1000, 2000);
  ASSERT_TRUE(aggregate) << aggregate.error();
  EXPECT_EQ(aggregate->input_tokens, 111);
  EXPECT_EQ(aggregate->completed_turn_count, 3u);
}

TEST_F(TelemetryQueriesTest, LatestRowIsOrderedByCompletionThenUpdateThenTurnId) {
  insert({.turn = "early", .completed_at_ms = 100, .updated_at_ms = 999});
  insert({.turn = "a", .completed_at_ms = 200, .updated_at_ms = 5});
  insert({.turn = "b", .completed_at_ms = 200, .updated_at_ms = 7});
  insert({.turn = "c", .completed_at_ms = 200, .updated_at_ms = 7});
  insert({.turn = "running", .completed_at_ms = std::nullopt, .started_at_ms = 10'000});
  const auto latest = load_latest_thread_telemetry(*pool_, "w1", "t1");
  ASSERT_TRUE(latest && *latest);
  EXPECT_EQ((*latest)->turn_id, "c");
}

TEST_F(TelemetryQueriesTest, RowReadsTimesAsNonNegativeAndKeepsTokenSigns) {
  exec(
      "INSERT INTO thread_turn_telemetry VALUES ('w1', 't1', 'u', 'prof', 'prov', NULL, 'model', "
      "'fast', 'completed', -3, -1, NULL, 50, -2, 7, -9, -4, -3, 2, 1, 4, 5, 6, 0.125, 2, 'v9', "
      "'[\"m\"]', -1, 60)");
  const auto latest = load_latest_thread_telemetry(*pool_, "w1", "t1");
  ASSERT_TRUE(latest && *latest) << latest.error();
  ThreadTurnTelemetryRow expected{
      .workspace_id = "w1",
      .thread_id = "t1",
      .turn_id = "u",
      .profile_id = "prof",
      .provider_id = "prov",
      .supplier_id = std::nullopt,
      .model_id = "model",
      .service_tier = "fast",
      .status = "completed",
      .revision = 0,
      .started_at_ms = 0,
      .first_token_at_ms = std::nullopt,
      .completed_at_ms = 50,
      .total_latency_ms = 0,
      .first_token_latency_ms = 7,
      .generation_duration_ms = 0,
      .generation_output_tokens = -4,
      .input_tokens = -3,
      .cached_input_tokens = 2,
      .cache_write_input_tokens = 1,
      .output_tokens = 4,
      .reasoning_output_tokens = 5,
      .total_tokens = 6,
      .estimated_cost_usd = 0.125,
      .has_unpriced_usage = true,
      .pricing_version = "v9",
      .pricing_model_ids_json = R"(["m"])",
      .created_at_ms = 0,
      .updated_at_ms = 60,
  };
  EXPECT_EQ(**latest, expected);
}

TEST_F(TelemetryQueriesTest, AValueOfTheWrongTypeFailsTheOperationWithItsText) {
  exec(
      "INSERT INTO thread_turn_telemetry (workspace_id, thread_id, turn_id, profile_id, status, "
      "revision, started_at_ms, completed_at_ms, created_at_ms, updated_at_ms) VALUES ('w1', "
      "'t1', 'u', 'p', 'completed', 'not a number', 1, 2, 3, 4)");
  const auto latest = load_latest_thread_telemetry(*pool_, "w1", " t1");
  ASSERT_FALSE(latest);
  EXPECT_EQ(latest.error(),
            "Failed to load latest telemetry for thread ` t1` in workspace `w1`: mismatched "
            "types; column `revision` holds TEXT, expected INTEGER");
}

TEST_F(TelemetryQueriesTest, SummaryKeepsTheOtherOutcomesWhenOneFails) {
  insert({.turn = "a", .completed_at_ms = 1500, .input_tokens = 3});
  // A text in the column read by the daily range only (another workspace).
  exec(
      "INSERT INTO thread_turn_telemetry (workspace_id, thread_id, turn_id, profile_id, status, "
      "revision, started_at_ms, completed_at_ms, input_tokens, created_at_ms, updated_at_ms) "
      "VALUES ('w2', 'x', 'bad', 'p', 's', 1, 1, 1600, 'three', 1, 1)");
  const auto outcomes = query_thread_telemetry_summary(*pool_, "w1", "t1", 1000, 2000);
  ASSERT_TRUE(outcomes.thread) << outcomes.thread.error();
  EXPECT_EQ(outcomes.thread->input_tokens, 3);
  ASSERT_TRUE(outcomes.latest && *outcomes.latest);
  EXPECT_EQ((*outcomes.latest)->turn_id, "a");
  ASSERT_FALSE(outcomes.daily);
  EXPECT_TRUE(outcomes.daily.error().starts_with("Failed to aggregate daily telemetry: "))
      << outcomes.daily.error();
}

}  // namespace
}  // namespace zazava::app_state
