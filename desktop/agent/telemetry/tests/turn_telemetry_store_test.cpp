#include "desktop/agent/telemetry/turn_telemetry_store.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/Statement.h>

#include "tests/fakes/codex_fixture.h"

namespace zazava::agent {
namespace {

class TurnTelemetryStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = app_state::open_app_state_db(dir_.path() / "app-state.sqlite");
    ASSERT_TRUE(opened) << opened.error();
    pool_.emplace(std::move(*opened));
    auto connection = pool_->acquire();
    ASSERT_TRUE(connection);
    (*connection)
        ->exec(
            "INSERT INTO workspaces (id, name, root_path, normalized_root_path, created_at_ms, "
            "updated_at_ms) VALUES ('w1', 'w', '/w', '/w', 0, 0)");
  }

  TurnTelemetryRecord record(std::uint64_t revision) const {
    TurnTelemetryRecord r;
    r.workspace_id = " w1 ";
    r.thread_id = " t1 ";
    r.turn_id = "u1";
    r.profile_id = "p1";
    r.status = "completed";
    r.revision = revision;
    r.started_at_ms = 1'000;
    r.first_token_at_ms = 900;
    r.completed_at_ms = 2'000;
    r.input_tokens = -5;
    r.output_tokens = 7;
    r.created_at_ms = 100 * revision;
    r.updated_at_ms = 100 * revision;
    return r;
  }

  struct Row {
    std::int64_t revision, created, updated, input, output;
    bool first_token_latency_null, pricing_null;
  };
  Row row() const {
    auto connection = pool_->acquire();
    SQLite::Statement query(**connection,
                            "SELECT revision, created_at_ms, updated_at_ms, input_tokens, "
                            "output_tokens, first_token_latency_ms IS NULL, "
                            "pricing_model_ids_json IS NULL FROM thread_turn_telemetry "
                            "WHERE workspace_id = 'w1' AND thread_id = 't1' AND turn_id = 'u1'");
    EXPECT_TRUE(query.executeStep());
    return {query.getColumn(0).getInt64(),   query.getColumn(1).getInt64(),
            query.getColumn(2).getInt64(),   query.getColumn(3).getInt64(),
            query.getColumn(4).getInt64(),   query.getColumn(5).getInt() != 0,
            query.getColumn(6).getInt() != 0};
  }

  zazava::testing::TempDir dir_;
  std::optional<app_state::AppStatePool> pool_;
};

TEST_F(TurnTelemetryStoreTest, NewerRevisionsReplaceTheRowAndOlderOnesDoNot) {
  auto first = upsert_turn_telemetry(*pool_, record(5));
  ASSERT_TRUE(first) << first.error();
  // The notice carries the ids as handed over; the row is keyed trimmed.
  EXPECT_EQ(*first, (ThreadTelemetryUpdatedEvent{" w1 ", " t1 ", "u1", 2'000}));
  auto stored = row();
  EXPECT_EQ(stored.revision, 5);
  EXPECT_EQ(stored.input, 0);
  EXPECT_EQ(stored.output, 7);
  EXPECT_TRUE(stored.first_token_latency_null);  // first token before the start
  EXPECT_TRUE(stored.pricing_null);

  ASSERT_TRUE(upsert_turn_telemetry(*pool_, record(3)));
  EXPECT_EQ(row().revision, 5);

  auto newer = record(6);
  newer.pricing_model_ids = {"gpt-5.4"};
  newer.first_token_at_ms = 1'500;
  ASSERT_TRUE(upsert_turn_telemetry(*pool_, newer));
  stored = row();
  EXPECT_EQ(stored.revision, 6);
  EXPECT_EQ(stored.created, 500);  // the first insert's
  EXPECT_EQ(stored.updated, 600);
  EXPECT_FALSE(stored.first_token_latency_null);
  EXPECT_FALSE(stored.pricing_null);
}

TEST_F(TurnTelemetryStoreTest, ARowOfAnUnknownWorkspaceFailsWithTheTurnAndThread) {
  auto r = record(1);
  r.workspace_id = "nowhere";
  auto failed = upsert_turn_telemetry(*pool_, r);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().rfind("Failed to upsert telemetry for turn `u1` in thread ` t1 `: ", 0),
            0u)
      << failed.error();
}

}  // namespace
}  // namespace zazava::agent
