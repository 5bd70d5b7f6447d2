// What the thread code keeps of a thread in the application state's stores
// and tables: its access mode and its title.

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include "desktop/agent/threads/tests/thread_state_fixture.h"
#include "desktop/agent/threads/thread_access_mode.h"
#include "desktop/agent/threads/thread_names.h"
#include "desktop/app_state_db/thread_row_writes.h"
#include "desktop/app_state_db/workspace_table_queries.h"

namespace zazava::agent::testing {
namespace {

namespace fx = zazava::testing;

class ThreadStateTest : public ::testing::Test {
 protected:
  void SetUp() override { local_.stores.add_workspace("w1", folder_.path()); }

  template <class T>
  T run(asio::awaitable<T> task) {
    return local_.runtime.run(std::move(task));
  }
  std::optional<std::string> stored_access_mode(const std::string& thread_id) {
    auto entries = app_state::load_thread_access_store(local_.stores.app_state_db);
    EXPECT_TRUE(entries);
    for (const auto& entry : *entries) {
      if (entry.workspace_id == "w1" && entry.thread_id == thread_id) return entry.access_mode;
    }
    return std::nullopt;
  }

  fx::TempDir data_dir_{"thread-state"};
  fx::TempDir folder_{"workspace"};
  LocalThreadState local_{data_dir_.path()};
};

TEST_F(ThreadStateTest, AccessModeResolutionAndPersistence) {
  auto& state = local_.threads;
  auto settings = local_.stores.settings.current();
  settings.default_thread_access_mode = "  Read-Only ";
  local_.stores.settings.replace(settings);
  using O = std::optional<std::string>;
  EXPECT_EQ(resolve_thread_access_mode(state, "w1", std::nullopt, O{}), "read-only");
  EXPECT_EQ(resolve_thread_access_mode(state, "w1", std::nullopt, O{" FULL-ACCESS "}),
            "full-access");
  EXPECT_EQ(resolve_thread_access_mode(state, "w1", std::nullopt, O{"full_access"}), "default");

  ASSERT_TRUE(run(persist_thread_access_mode(state, "w1", "t1", "READ-ONLY")));
  ASSERT_TRUE(run(persist_thread_access_mode(state, "w1", "t1", "full-access")));
  EXPECT_EQ(local_.stores.thread_access.copy().entries.size(), 1u);
  EXPECT_EQ(resolve_thread_access_mode(state, "w1", "t1", O{}), "full-access");
  // A blank explicit mode does not override (and so never widens) the
  // thread's stored mode.
  ASSERT_TRUE(run(persist_thread_access_mode(state, "w1", "t2", "read-only")));
  EXPECT_EQ(resolve_thread_access_mode(state, "w1", "t2", O{""}), "read-only");
  EXPECT_EQ(resolve_thread_access_mode(state, "w1", "t2", O{"  "}), "read-only");
  // The entry of another workspace does not count.
  settings.default_thread_access_mode = "";
  local_.stores.settings.replace(settings);
  EXPECT_EQ(resolve_thread_access_mode(state, "w9", "t2", O{}), "default");

  // The mode reaches the thread's membership row, so a restart keeps it,
  // also for a thread that is none of the workspace's imported threads.
  EXPECT_EQ(stored_access_mode("t2"), "read-only");
  EXPECT_EQ(stored_access_mode("t1"), "full-access");
  // An unregistered workspace: memory only.
  ASSERT_TRUE(run(persist_thread_access_mode(state, "w9", "t3", "read-only")));
  EXPECT_EQ(resolve_thread_access_mode(state, "w9", "t3", O{}), "read-only");
  auto entries = app_state::load_thread_access_store(local_.stores.app_state_db);
  for (const auto& entry : *entries)
    EXPECT_NE(entry.workspace_id, "w9");
}

// The access modes of two threads written while their workspace is renamed
// and pinned, each on the thread pools the program uses: after every round
// the tables hold the modes, the name and the pin that memory holds.
TEST_F(ThreadStateTest, AccessModesRacingOtherWorkspaceWritersAreNotLost) {
  auto& state = local_.threads;
  {
    auto workspaces = local_.stores.workspaces.lock();
    for (const std::string thread : {"t1", "t2"}) {
      app_state::ImportedThreadEntry imported;
      imported.thread_id = thread;
      imported.cwd = folder_.path().string();
      workspaces->at("w1").imported_threads.push_back(imported);
    }
  }
  auto& workspaces = *local_.workspace_service;
  const auto executor = local_.runtime.executor();
  int rounds_out_of_step = 0;
  for (int round = 0; round < 400; ++round) {
    const bool even = round % 2 == 0;
    const std::string first = even ? "read-only" : "full-access";
    const std::string second = even ? "full-access" : "read-only";
    const std::string name = fmt::format("name {}", round);
    auto first_mode = asio::co_spawn(executor, persist_thread_access_mode(state, "w1", "t1", first),
                                     asio::use_future);
    auto second_mode = asio::co_spawn(
        executor, persist_thread_access_mode(state, "w1", "t2", second), asio::use_future);
    auto renamed =
        asio::co_spawn(executor, workspaces.rename_workspace("w1", name), asio::use_future);
    auto pinned =
        asio::co_spawn(executor, workspaces.set_workspace_pinned("w1", even), asio::use_future);
    ASSERT_TRUE(first_mode.get());
    ASSERT_TRUE(second_mode.get());
    ASSERT_TRUE(renamed.get());
    ASSERT_TRUE(pinned.get());
    auto stored = app_state::load_app_state_workspaces(local_.stores.app_state_db);
    ASSERT_TRUE(stored) << stored.error();
    const auto& row = stored->at("w1");
    const auto in_memory = local_.stores.workspaces.copy().at("w1");
    if (stored_access_mode("t1") != first || stored_access_mode("t2") != second ||
        row.name != in_memory.name || row.name != name || row.pinned != in_memory.pinned ||
        row.pinned != even) {
      ++rounds_out_of_step;
    }
  }
  EXPECT_EQ(rounds_out_of_step, 0);
}

TEST_F(ThreadStateTest, TitlesGoToTheIndexRowAndTheInMemoryCopies) {
  auto& state = local_.threads;
  {
    auto workspaces = local_.stores.workspaces.lock();
    app_state::ImportedThreadEntry imported;
    imported.thread_id = "t1";
    workspaces->at("w1").imported_threads = {imported, imported};
  }
  {
    auto cache = local_.stores.thread_list.lock();
    app_state::ThreadListCacheThread cached;
    cached.id = "t1";
    cache->entries.push_back({"w1", 0, {cached, cached}});
  }
  ASSERT_TRUE(run(persist_thread_name(state, " w1 ", " t1 ", "  First  ")));
  auto row = app_state::load_thread_index_record(local_.stores.app_state_db, "t1");
  ASSERT_TRUE(row && *row);
  EXPECT_EQ((*row)->name, "First");
  EXPECT_EQ((*row)->cwd, folder_.path().string());
  EXPECT_EQ((*row)->created_at_ms, (*row)->updated_at_ms);
  const auto created = (*row)->created_at_ms;

  ASSERT_TRUE(run(persist_thread_name(state, "w1", "t1", "Second")));
  row = app_state::load_thread_index_record(local_.stores.app_state_db, "t1");
  EXPECT_EQ((*row)->name, "Second");
  EXPECT_EQ((*row)->created_at_ms, created) << "only the name and the sync time change";
  const auto workspaces = local_.stores.workspaces.copy();
  for (const auto& imported : workspaces.at("w1").imported_threads)
    EXPECT_EQ(imported.name, "Second");
  const auto cache = local_.stores.thread_list.copy();
  EXPECT_EQ(cache.entries[0].threads[0].name, "Second");
  EXPECT_EQ(cache.entries[0].threads[1].name, std::nullopt) << "only the first cached row";

  auto blank = run(persist_thread_name(state, "w1", "t1", " \u3000 "));
  EXPECT_EQ(blank.error(), "workspace_id, thread_id and thread name are required");
  auto unknown = run(persist_thread_name(state, "w9", "t1", "x"));
  EXPECT_EQ(unknown.error(), "workspace not found");
}

}  // namespace
}  // namespace zazava::agent::testing
