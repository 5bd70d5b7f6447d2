// The roots of the orchestration store as the thread and turn code uses
// them: registration, title adoption from a first message, archiving.

#include <gtest/gtest.h>

#include <SQLiteCpp/Statement.h>

#include "desktop/symphony/symphony_roots.h"
#include "tests/fakes/codex_fixture.h"

namespace zazava::symphony {
namespace {

class SymphonyRootsTest : public ::testing::Test {
 protected:
  std::vector<std::pair<std::string, std::string>> events() {
    auto connection = pool_.acquire().value();
    SQLite::Statement query(*connection,
                            "SELECT event_type, payload_json FROM symphony_events ORDER BY seq");
    std::vector<std::pair<std::string, std::string>> out;
    while (query.executeStep())
      out.emplace_back(query.getColumn(0).getString(), query.getColumn(1).getString());
    return out;
  }
  const SymphonyRoot& root(std::string_view thread) {
    store_ = load_symphony_store(pool_).value();
    for (const auto& r : store_.roots) {
      if (r.root_thread_id == thread) return r;
    }
    throw std::runtime_error("no root");
  }
  void add_work_unit(std::string_view child, std::string_view root_thread) {
    auto connection = pool_.acquire().value();
    SQLite::Statement insert(*connection,
                             "INSERT INTO symphony_work_units (child_thread_id, root_thread_id, "
                             "title, workflow_state, execution_state, visibility_state, "
                             "metadata_json, created_at_ms, updated_at_ms) "
                             "VALUES (?, ?, 't', 'todo', 'idle', 'visible', '{}', 1, 1)");
    insert.bind(1, std::string(child));
    insert.bind(2, std::string(root_thread));
    insert.exec();
  }

  zazava::testing::TempDir dir_{"symphony"};
  SymphonyPool pool_ = open_symphony_db(dir_.path() / "symphony.sqlite").value();
  SymphonyStoreView store_;
};

TEST_F(SymphonyRootsTest, RegistrationCreatesMovesAndLeavesWorkUnitThreadsAlone) {
  EXPECT_EQ(register_symphony_root(pool_, "  ", "t1").error(), "workspace_id 不能为空");
  EXPECT_EQ(register_symphony_root(pool_, "w1", "").error(), "thread_id 不能为空");
  EXPECT_EQ(register_symphony_root(pool_, " w1 ", " t1 "), true);
  EXPECT_EQ(root("t1").workspace_id, "w1");
  EXPECT_EQ(root("t1").title, kPlaceholderRootTitle);
  EXPECT_EQ(register_symphony_root(pool_, "w1", "t1"), false) << "already registered";
  EXPECT_EQ(register_symphony_root(pool_, "w2", "t1"), true) << "moved to another workspace";
  EXPECT_EQ(root("t1").workspace_id, "w2");
  ASSERT_EQ(events().size(), 2u);
  EXPECT_EQ(events()[1].second, R"({"title":"Conversation task","workspaceId":"w2"})");

  add_work_unit("child", "t1");
  EXPECT_EQ(register_symphony_root(pool_, "w2", "child"), false);
  EXPECT_EQ(load_symphony_store(pool_)->roots.size(), 1u);
}

TEST_F(SymphonyRootsTest, TitleAdoptedFromTheFirstMessageOnly) {
  ASSERT_TRUE(register_symphony_root(pool_, "w1", "t1"));
  EXPECT_EQ(adopt_symphony_root_title(pool_, "w1", "t1", " \n "), false);
  EXPECT_EQ(adopt_symphony_root_title(pool_, "w1", "missing", "hello"), false);
  EXPECT_EQ(adopt_symphony_root_title(pool_, "w1", "t1", "two\n\n  words"), true);
  EXPECT_EQ(root("t1").title, "two words");
  EXPECT_EQ(
      events().back(),
      std::make_pair(
          std::string("root_title_adopted"),
          std::string(R"({"source":"user_message","title":"two words","workspaceId":"w1"})")));
  EXPECT_EQ(adopt_symphony_root_title(pool_, "w1", "t1", "another message"), false);
  EXPECT_EQ(root("t1").title, "two words");

  EXPECT_EQ(derive_thread_title(std::string(80, 'x')), std::string(80, 'x'));
  EXPECT_EQ(derive_thread_title(std::string(81, 'y')), std::string(77, 'y') + "...");
  EXPECT_EQ(derive_thread_title("  "), kPlaceholderRootTitle);
}

TEST_F(SymphonyRootsTest, ArchivingKeepsTheFirstArchiveTime) {
  EXPECT_EQ(mark_symphony_root_archived(pool_, "t1", 5000), false) << "no root";
  ASSERT_TRUE(register_symphony_root(pool_, "w1", "t1"));
  EXPECT_EQ(mark_symphony_root_archived(pool_, " t1 ", 5000), true);
  EXPECT_EQ(mark_symphony_root_archived(pool_, "t1", 7000), true);
  EXPECT_EQ(root("t1").archived_at_ms, 5000u);
  EXPECT_EQ(root("t1").updated_at_ms, 7000u);
  EXPECT_EQ(events().back().second, R"({"rootThreadId":"t1"})");
  EXPECT_EQ(mark_symphony_root_archived(pool_, "  ", 1), false);
}

}  // namespace
}  // namespace zazava::symphony
