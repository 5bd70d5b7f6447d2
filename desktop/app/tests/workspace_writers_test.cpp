// Writers of one workspace record racing on real thread pools: the workspace
// commands (their coroutines on one pool, their table writes on the blocking
// pool) against the provider commands (run on the blocking pool as the bridge
// runs them). Each writer changes its own field; after every round the
// record in memory and the record the tables give back must agree and hold
// every writer's change.

#include <gtest/gtest.h>

#include <latch>
#include <mutex>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include "desktop/app/app_state_construction.h"
#include "desktop/app/provider_wiring.h"
#include "desktop/app/workspace_tables.h"
#include "desktop/app/workspace_wiring.h"
#include "desktop/providers/provider_commands.h"
#include "desktop/sqlite/tests/temp_folder.h"

namespace zazava::app {
namespace {

namespace asio = boost::asio;

class NoWindows final : public bridge::EventEmitter {
 public:
  void emit_json(std::string_view, std::string_view) override {}
  bridge::ChatDelivery emit_json_to_chat_windows(std::string_view, std::string_view) override {
    return bridge::ChatDelivery::delivered;
  }
  bool emit_json_to(std::string_view, std::string_view, std::string_view) override { return true; }
};

// The fields the racing writers change.
struct WrittenFields {
  std::string name;
  bool pinned = false;
  std::vector<std::string> pinned_threads;
  std::optional<std::string> default_profile;
  std::vector<std::string> preferred_threads;
  bool operator==(const WrittenFields&) const = default;
};

WrittenFields fields_of(const app_state::WorkspaceEntry& entry) {
  auto pinned_threads = entry.pinned_thread_ids;
  std::ranges::sort(pinned_threads);
  std::vector<std::string> preferred_threads;
  for (const auto& preference : entry.thread_profile_preferences) {
    preferred_threads.push_back(preference.thread_id);
  }
  std::ranges::sort(preferred_threads);
  return {entry.name, entry.pinned, pinned_threads, entry.default_profile_id, preferred_threads};
}

TEST(WorkspaceWriters, RacingWritersOfOneWorkspaceKeepMemoryAndTablesInStep) {
  testing::TempFolder folder;
  auto state = new_app_state({folder.path() / "data", std::nullopt, {}});
  ASSERT_TRUE(state) << state.error();
  AppState& app = **state;
  app_state::WorkspaceEntry workspace;
  workspace.id = "w1";
  workspace.name = "w1";
  workspace.path = "/src/w1";
  workspace.created_at = 1;
  workspace.imported_threads = {{"t1", "one", {}, "/src/w1", {}, {}, 1, 2, {}},
                                {"t2", "two", {}, "/src/w1", {}, {}, 1, 2, {}}};
  app.workspace_entries.lock()->emplace("w1", workspace);
  ASSERT_TRUE(upsert_workspace_and_thread_rows(app.app_state_db, workspace, {}, {}));

  asio::thread_pool blocking(4);
  asio::thread_pool loop(2);
  NoWindows windows;
  auto workspaces = make_workspaces(app, loop.get_executor(), blocking, windows);
  auto providers = provider_command_services(*state);

  constexpr int kRounds = 400;
  std::mutex failures_mutex;
  std::vector<std::string> failures;
  auto fail = [&](std::string text) {
    std::lock_guard lock(failures_mutex);
    failures.push_back(std::move(text));
  };
  int rounds_out_of_step = 0;
  int rounds_missing_a_change = 0;
  for (int round = 0; round < kRounds; ++round) {
    const bool even = round % 2 == 0;
    const std::string name = fmt::format("name {}", round);
    std::latch done(6);
    asio::co_spawn(loop, workspaces->rename_workspace("w1", name),
                   [&](std::exception_ptr error, auto renamed) {
                     if (error || !renamed) fail("rename");
                     done.count_down();
                   });
    asio::co_spawn(loop, workspaces->set_workspace_pinned("w1", even),
                   [&](std::exception_ptr error, auto pinned) {
                     if (error || !pinned) fail("pin workspace");
                     done.count_down();
                   });
    for (const std::string thread : {"t1", "t2"}) {
      asio::post(blocking, [&, thread] {
        if (!providers::set_workspace_thread_pinned(*providers, "w1", thread, even)) fail("pin");
        done.count_down();
      });
    }
    asio::post(blocking, [&] {
      const auto profile = even ? std::optional<std::string>("__default__") : std::nullopt;
      if (!providers::set_thread_default_profile(*providers, "w1", "t2", profile)) fail("prefer");
      done.count_down();
    });
    asio::post(blocking, [&] {
      const auto profile = even ? std::optional<std::string>("__default__") : std::nullopt;
      if (!providers::set_workspace_default_profile(*providers, "w1", profile)) fail("profile");
      done.count_down();
    });
    done.wait();

    const auto when_even = [even](std::vector<std::string> items) {
      return even ? items : std::vector<std::string>{};
    };
    const WrittenFields expected{name, even, when_even({"t1", "t2"}),
                                 even ? std::optional<std::string>("__default__") : std::nullopt,
                                 when_even({"t2"})};
    const auto in_memory = fields_of(app.workspace_entries.copy().at("w1"));
    auto stored = load_workspace_entries(app.app_state_db);
    ASSERT_TRUE(stored) << stored.error();
    const auto in_tables = fields_of(stored->at("w1"));
    if (in_memory != in_tables) ++rounds_out_of_step;
    if (in_memory != expected) ++rounds_missing_a_change;
  }
  blocking.join();
  loop.join();
  EXPECT_TRUE(failures.empty()) << fmt::format("{}", fmt::join(failures, ", "));
  EXPECT_EQ(rounds_out_of_step, 0);
  EXPECT_EQ(rounds_missing_a_change, 0);
}

}  // namespace
}  // namespace zazava::app
