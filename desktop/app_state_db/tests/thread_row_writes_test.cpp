// The thread-index row forms besides the sync upsert (title, import merge,
// working-folder confirmation, preview backfill) and the membership rows of
// opened threads and their access modes.

#include <gtest/gtest.h>

#include "desktop/app_state_db/tests/app_state_db_fixture.h"
#include "desktop/app_state_db/thread_row_writes.h"
#include "desktop/app_state_db/workspace_table_queries.h"
#include "desktop/app_state_db/workspace_table_writes.h"

namespace zazava::app_state {
namespace {

class ThreadRowWrites : public AppStateDbFixture {
 protected:
  ThreadIndexRecord row(std::string id) {
    auto found = load_thread_index_record(*pool_, id);
    EXPECT_TRUE(found && *found);
    return found && *found ? **found : ThreadIndexRecord{};
  }
  ThreadIndexRecord stored(std::string id) {
    ThreadIndexRecord record;
    record.thread_id = std::move(id);
    record.cwd = "/old";
    record.rollout_path = "/r.jsonl";
    record.name = "Title";
    record.preview = "Preview";
    record.created_at_ms = 100;
    record.updated_at_ms = 500;
    record.forked_from_id = "parent";
    record.last_synced_at_ms = 1;
    EXPECT_TRUE(upsert_thread_index_record(*pool_, record));
    return record;
  }
};

TEST_F(ThreadRowWrites, TitleUpsertCreatesOrRenamesOnly) {
  EXPECT_EQ(upsert_thread_name_row(*pool_, "t1", " ", "x").error(),
            "thread_id, fallback_cwd and name are required");
  ASSERT_TRUE(upsert_thread_name_row(*pool_, " t1 ", " /root ", "  Name  "));
  auto fresh = row("t1");
  EXPECT_EQ(fresh.cwd, "/root");
  EXPECT_EQ(fresh.name, "Name");
  EXPECT_EQ(fresh.created_at_ms, fresh.updated_at_ms);
  EXPECT_EQ(fresh.created_at_ms, fresh.last_synced_at_ms);
  EXPECT_FALSE(fresh.preview);

  const auto before = stored("t2");
  ASSERT_TRUE(upsert_thread_name_row(*pool_, "t2", "/elsewhere", "Renamed"));
  auto renamed = row("t2");
  EXPECT_EQ(renamed.name, "Renamed");
  EXPECT_EQ(renamed.cwd, before.cwd);
  EXPECT_EQ(renamed.preview, before.preview);
  EXPECT_EQ(renamed.updated_at_ms, before.updated_at_ms);
  EXPECT_GT(renamed.last_synced_at_ms, before.last_synced_at_ms);
}

TEST_F(ThreadRowWrites, ImportMergeConfirmationAndBackfill) {
  stored("t1");
  ThreadIndexRecord incoming;
  incoming.thread_id = "t1";
  incoming.cwd = "/new";
  incoming.created_at_ms = 200;
  incoming.updated_at_ms = 300;
  incoming.last_synced_at_ms = 9;
  ASSERT_TRUE(merge_imported_thread_index_record(*pool_, incoming));
  auto merged = row("t1");
  EXPECT_EQ(merged.created_at_ms, 100u);
  EXPECT_EQ(merged.updated_at_ms, 500u);
  EXPECT_FALSE(merged.name) << "a NULL title replaces the stored one";
  EXPECT_EQ(merged.forked_from_id, "parent") << "a NULL fork origin keeps the stored one";

  EXPECT_EQ(confirm_thread_index_cwd(*pool_, "t1", "/confirmed", 10, 400), true);
  EXPECT_EQ(row("t1").updated_at_ms, 500u);
  EXPECT_EQ(confirm_thread_index_cwd(*pool_, "t1", "/confirmed", 11, 600), true);
  EXPECT_EQ(row("t1").updated_at_ms, 600u);
  EXPECT_EQ(row("t1").cwd, "/confirmed");
  EXPECT_EQ(confirm_thread_index_cwd(*pool_, "nope", "/x", 1, 1), false);

  EXPECT_EQ(backfill_thread_index_preview(*pool_, "t1", "filled"), true) << "NULL preview";
  EXPECT_EQ(backfill_thread_index_preview(*pool_, "t1", "again"), false);
  EXPECT_EQ(row("t1").preview, "filled");
}

TEST_F(ThreadRowWrites, OpenedMembershipAndAccessMode) {
  WorkspaceEntry workspace;
  workspace.id = "w1";
  workspace.name = "w1";
  workspace.path = "/w1";
  ASSERT_TRUE(upsert_workspace_entry(*pool_, workspace, {}, {}));
  ASSERT_TRUE(record_workspace_thread_opened(*pool_, "w1", " t1 ", "opened", 50));
  ASSERT_TRUE(set_workspace_thread_access_mode(*pool_, "w1", "t1", "read-only"));
  auto views = list_workspace_thread_views(*pool_, "w1");
  ASSERT_TRUE(views);
  ASSERT_EQ(views->size(), 1u);
  EXPECT_EQ((*views)[0].origin, "opened");
  EXPECT_EQ((*views)[0].last_opened_at_ms, 50u);
  EXPECT_EQ((*views)[0].access_mode, "read-only");

  exec("UPDATE workspace_threads SET state = 'removed', state_changed_at_ms = 1");
  ASSERT_TRUE(record_workspace_thread_opened(*pool_, "w1", "t1", "initial_exact_scan", 70));
  views = list_workspace_thread_views(*pool_, "w1");
  EXPECT_EQ((*views)[0].state, "active") << "opening a thread brings it back";
  EXPECT_EQ((*views)[0].origin, "opened") << "the first origin stays";
  EXPECT_EQ((*views)[0].state_changed_at_ms, 70u);
  auto access = load_thread_access_store(*pool_);
  ASSERT_TRUE(access);
  ASSERT_EQ(access->size(), 1u);
  EXPECT_EQ((*access)[0].access_mode, "read-only");
}

}  // namespace
}  // namespace zazava::app_state
