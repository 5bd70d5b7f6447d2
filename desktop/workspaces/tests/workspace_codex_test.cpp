// The workspaces with the real `codex app-server` and the fake model
// supplier: adding a git repository, its session, threads found by the
// scans and kept in the thread-list cache, renaming, pinning, a restart over
// the same data folder, removal, and an add whose record cannot be saved.

#include <chrono>
#include <cstdlib>
#include <thread>

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include "common/process/child_process.h"
#include "desktop/agent/session/app_server_io.h"
#include "desktop/agent/session/tests/session_test_support.h"
#include "desktop/app_state_db/document_store.h"
#include "desktop/app_state_db/workspace_table_queries.h"
#include "desktop/workspaces/tests/workspace_test_support.h"

namespace zazava::workspaces {
namespace {

namespace fs = std::filesystem;
namespace fx = zazava::testing;

constexpr std::string_view kToken = "workspace-test-token";

// The program as the test builds it: the stores, the live sessions and the
// workspaces over one data folder.
struct Program {
  Program(const fs::path& data, testing::Runtime& runtime, testing::EventRecorder& events,
          const std::shared_ptr<agent::testing::TestStores>& routes,
          WorkspaceServices services_of_others = {})
      : stores(data), road(runtime.executor()) {
    if (auto loaded = app_state::load_app_state_workspaces(stores.db)) {
      stores.workspaces.replace(std::move(*loaded));
    }
    if (auto cache = app_state::load_app_state_document<app_state::ThreadListCacheStore>(
            stores.db, "thread_list_cache");
        cache && *cache) {
      stores.cache.replace(std::move(**cache));
    }
    agent::AgentSessionServices services = agent::testing::services_for(routes);
    services.find_workspace = stores.workspace_finder();
    sessions = std::make_shared<agent::AgentSessions>(runtime.executor(), std::move(services),
                                                      road.pipeline);
    workspaces = std::make_shared<Workspaces>(runtime.executor(), runtime.blocking, stores.refs(),
                                              sessions, events, std::move(services_of_others));
  }

  void close(testing::Runtime& runtime) {
    // Scan tasks end after their last event; let them leave first.
    agent::testing::eventually([this] { return stores.scans.copy().empty(); });
    for (auto& [key, session] : sessions->registry().snapshot()) {
      runtime.run(agent::close_app_server_session(session));
    }
  }

  testing::StateStores stores;
  agent::testing::EventRoad road;
  std::shared_ptr<agent::AgentSessions> sessions;
  std::shared_ptr<Workspaces> workspaces;
};

class WorkspaceCodexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    codex_ = fx::find_codex_program();
    if (!codex_) GTEST_SKIP() << "the pinned codex program is not installed (scripts/setup)";
    server_ = std::make_unique<fx::FakeResponsesServer>(
        boost::json::parse(R"({"steps":[{"kind":"text","text":"done"}],"repeat_last":true})"),
        std::string(kToken));
    ::setenv("CODEX_HOME", (dir_.path() / "codex-home").c_str(), 1);
    ::setenv("HOME", (dir_.path() / "home").c_str(), 1);
    fs::create_directories(dir_.path() / "codex-home");
    fs::create_directories(dir_.path() / "home");
    fs::create_directories(repo() / "web");
    process::SpawnOptions git;
    git.program = "git";
    git.args = {"init", "-q", repo().string()};
    ASSERT_TRUE(process::run_captured(git));

    routes_ = std::make_shared<agent::testing::TestStores>();
    routes_->settings.codex_bin = codex_->string();
    app_state::ProviderDefinition provider;
    provider.id = "fake";
    provider.name = "Fake";
    provider.model = "fake-model";
    provider.default_supplier_id = "local";
    routes_->routes.providers.push_back(provider);
    app_state::SupplierDefinition supplier;
    supplier.id = "local";
    supplier.base_url = server_->base_url();
    supplier.wire_api = "responses";
    supplier.experimental_bearer_token = std::string(kToken);
    routes_->routes.suppliers.push_back(supplier);
  }

  fs::path repo() const { return dir_.path() / "repo"; }
  fs::path data() const { return dir_.path() / "data"; }
  RouteSelection fake_route() const { return {"fake", {}, {}, {}}; }

  // Starts a thread in `cwd` and runs one turn to its end.
  std::string run_thread(Program& program, const std::string& workspace_id, const fs::path& cwd) {
    auto session = runtime_.run(program.sessions->resolve_session_profile_id(
        workspace_id, agent::RouteRequest{"fake", {}, {}, {}}));
    EXPECT_TRUE(session) << session.error();
    boost::json::object params;
    params["cwd"] = cwd.string();
    params["approvalPolicy"] = "never";
    params["sandbox"] = "read-only";
    auto started = runtime_.run(agent::send_session_request(*session, "thread/start", params));
    EXPECT_TRUE(started) << started.error();
    const std::string thread_id(started->at("result").at("thread").at("id").as_string());
    boost::json::object input{{"type", "text"}, {"text", "hello"}};
    boost::json::object turn{{"threadId", thread_id}, {"input", boost::json::array{input}}};
    auto turned = runtime_.run(agent::send_app_server_request(
        *session, "turn/start", turn,
        agent::TurnStartRouteContext{"fake", "local", "fake-model", {}}));
    EXPECT_TRUE(turned) << turned.error();
    // The thread is listed once its turn is on disk.
    EXPECT_TRUE(agent::testing::eventually([&] {
      auto listed =
          runtime_.run(agent::send_session_request(*session, "thread/list", boost::json::object{}));
      if (!listed) return false;
      for (const auto& item : listed->at("result").at("data").as_array()) {
        if (item.at("id").as_string() == thread_id) return true;
      }
      return false;
    }));
    return thread_id;
  }

  fx::TempDir dir_{"workspace-codex"};
  std::optional<fs::path> codex_;
  std::unique_ptr<fx::FakeResponsesServer> server_;
  std::shared_ptr<agent::testing::TestStores> routes_;
  testing::Runtime runtime_;
  testing::EventRecorder events_;
};

std::vector<std::string> cached_ids(const app_state::ThreadListCacheStore& store,
                                    const std::string& workspace_id) {
  std::vector<std::string> ids;
  for (const auto& entry : store.entries) {
    if (entry.workspace_id != workspace_id) continue;
    for (const auto& thread : entry.threads)
      ids.push_back(thread.id);
  }
  return ids;
}

TEST_F(WorkspaceCodexTest, AddScanCacheRenamePinRestartAndRemove) {
  auto program = std::make_unique<Program>(data(), runtime_, events_, routes_);
  auto added = runtime_.run(
      program->workspaces->add_workspace(repo().string() + "/web/..", std::nullopt, fake_route()));
  ASSERT_TRUE(added) << added.error();
  EXPECT_EQ(added->path, fs::canonical(repo()).string());
  EXPECT_EQ(added->name, "repo");
  EXPECT_TRUE(added->connected);
  EXPECT_EQ(added->connected_profile_ids, std::vector<std::string>{"managed::fake::local"});
  auto initial = events_.wait_for_phase("completed");
  ASSERT_TRUE(initial);
  EXPECT_EQ(initial->at("scope").as_string(), "exact");
  const std::string id = added->id;

  // Adding the same folder again (another spelling) connects the one there.
  auto again = runtime_.run(
      program->workspaces->add_workspace(repo().string() + "/", std::nullopt, fake_route()));
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->id, id);
  EXPECT_EQ(program->workspaces->list_workspaces().size(), 1u);

  const std::string in_subfolder = run_thread(*program, id, repo() / "web");
  const std::string in_folder = run_thread(*program, id, repo());

  // The subtree scan finds the thread of the subfolder, not the folder's own.
  auto scan = runtime_.run(program->workspaces->scan_workspace_subdirectory_threads(id));
  ASSERT_TRUE(scan) << scan.error();
  auto subtree = events_.wait_for_phase("completed", 2);
  ASSERT_TRUE(subtree);
  EXPECT_EQ(subtree->at("scope").as_string(), "subtree");
  EXPECT_EQ(subtree->at("matched").as_int64(), 1);
  EXPECT_EQ(subtree->at("imported").as_int64(), 1);
  bool progress_listed = false;
  for (const auto& event : events_.scan_events()) {
    if (event.at("phase") != "progress") continue;
    for (const auto& thread : event.at("threads").as_array()) {
      progress_listed |= thread.at("id").as_string() == in_subfolder;
    }
  }
  EXPECT_TRUE(progress_listed);

  // A workspace on the subfolder finds the same thread in its initial exact scan.
  auto web = runtime_.run(
      program->workspaces->add_workspace((repo() / "web").string(), std::nullopt, fake_route()));
  ASSERT_TRUE(web) << web.error();
  auto exact = events_.wait_for_phase("completed", 3);
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->at("matched").as_int64(), 1);

  auto cache = runtime_.run(program->workspaces->get_thread_list_cache());
  ASSERT_TRUE(cache) << cache.error();
  EXPECT_EQ(cached_ids(*cache, id), std::vector<std::string>{in_subfolder});
  EXPECT_EQ(cached_ids(*cache, web->id), std::vector<std::string>{in_subfolder});
  ASSERT_TRUE(runtime_.run(program->workspaces->update_thread_list_cache(*cache)));
  (void)in_folder;

  ASSERT_TRUE(runtime_.run(program->workspaces->rename_workspace(id, "  Renamed ")));
  auto pinned = runtime_.run(program->workspaces->set_workspace_pinned(web->id, true));
  ASSERT_TRUE(pinned);
  EXPECT_TRUE(pinned->connected);
  const auto before_restart = program->workspaces->list_workspaces();
  ASSERT_EQ(before_restart.size(), 2u);
  EXPECT_EQ(before_restart[0].id, web->id);  // pinned first
  program->close(runtime_);
  program.reset();

  // A new program over the same data folder.
  program = std::make_unique<Program>(data(), runtime_, events_, routes_);
  const auto after_restart = program->workspaces->list_workspaces();
  ASSERT_EQ(after_restart.size(), 2u);
  EXPECT_EQ(after_restart[0].id, web->id);
  EXPECT_TRUE(after_restart[0].pinned);
  EXPECT_EQ(after_restart[1].name, "Renamed");
  EXPECT_FALSE(after_restart[1].connected);
  auto cache_after = runtime_.run(program->workspaces->get_thread_list_cache());
  ASSERT_TRUE(cache_after);
  EXPECT_EQ(*cache_after, *cache);
  ASSERT_TRUE(runtime_.run(program->workspaces->connect_workspace(id, fake_route())));
  EXPECT_TRUE(program->workspaces->list_workspaces()[1].connected);
  ASSERT_TRUE(runtime_.run(program->workspaces->disconnect_workspace(id, fake_route())));
  EXPECT_FALSE(program->workspaces->list_workspaces()[1].connected);

  ASSERT_TRUE(runtime_.run(program->workspaces->remove_workspace(id)));
  EXPECT_EQ(program->workspaces->list_workspaces().size(), 1u);
  auto cache_removed = runtime_.run(program->workspaces->get_thread_list_cache());
  EXPECT_TRUE(cached_ids(*cache_removed, id).empty());
  program->close(runtime_);
}

TEST_F(WorkspaceCodexTest, AnAddWhoseRecordCannotBeSavedLeavesNothingBehind) {
  Program program(data(), runtime_, events_, routes_);
  {
    SQLite::Database database((data() / "app-state.sqlite").string(), SQLite::OPEN_READWRITE);
    database.exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON workspaces BEGIN SELECT RAISE(ABORT, 'disk "
        "full'); END");
  }
  auto added =
      runtime_.run(program.workspaces->add_workspace(repo().string(), std::nullopt, fake_route()));
  ASSERT_FALSE(added);
  EXPECT_NE(added.error().find("disk full"), std::string::npos) << added.error();
  EXPECT_TRUE(program.workspaces->list_workspaces().empty());
  EXPECT_TRUE(program.sessions->registry().snapshot().empty());
  EXPECT_TRUE(events_.scan_events().empty());
}

TEST_F(WorkspaceCodexTest, ReconnectRestartsTheSessionAndCancelsOnTheGatewayRoute) {
  std::mutex mutex;
  std::vector<boost::json::object> calls;
  std::optional<std::string> gateway_error;
  WorkspaceServices services;
  services.account_gateway_rpc = [&](std::string method,
                                     boost::json::object params) -> Task<boost::json::value> {
    std::lock_guard lock(mutex);
    EXPECT_EQ(method, "gateway/activeRequest/cancel");
    calls.push_back(params);
    if (gateway_error) co_return std::unexpected(*gateway_error);
    co_return boost::json::value(boost::json::object{{"cancelled", true}});
  };
  Program program(data(), runtime_, events_, routes_, std::move(services));
  auto added =
      runtime_.run(program.workspaces->add_workspace(repo().string(), std::nullopt, fake_route()));
  ASSERT_TRUE(added) << added.error();
  const std::string key = added->id + "::managed::fake::local";
  const auto first = program.sessions->registry().find(key);
  ASSERT_TRUE(first);
  ASSERT_TRUE(runtime_.run(program.workspaces->reconnect_workspace(added->id, fake_route(), " ")));
  const auto second = program.sessions->registry().find(key);
  EXPECT_TRUE(second && second != first);  // restarted though nothing changed

  // The thread's route is on the managed gateway and agrees with the request.
  program.stores.routes.lock()->routes = {
      {"t1", added->id, "fake", "managed-codex-account-gateway", {}, {}, {}, {}, {}, 1}};
  EXPECT_EQ(
      runtime_.run(program.workspaces->reconnect_workspace(added->id, fake_route(), "t1")).error(),
      "thread runtime was reconnected, but the active upstream request could not be "
      "cancelled: codex_account_gateway_api_key_missing");
  EXPECT_NE(program.sessions->registry().find(key), second);
  program.stores.account_gateway.lock()->api_key_id = "key-1";
  ASSERT_TRUE(
      runtime_.run(program.workspaces->reconnect_workspace(added->id, fake_route(), " t1 ")));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].at("apiKeyId").as_string(), "key-1");
  EXPECT_EQ(calls[0].at("conversationId").as_string(), "t1");
  EXPECT_GT(calls[0].at("startedBeforeMs").as_uint64(), 0u);
  gateway_error = "codex_account_gateway_not_running";
  EXPECT_EQ(
      runtime_.run(program.workspaces->reconnect_workspace(added->id, fake_route(), "t1")).error(),
      "thread runtime was reconnected, but the active upstream request could not be "
      "cancelled: codex_account_gateway_not_running");
  // A plain request for a thread without a route sends nothing.
  program.stores.routes.lock()->routes.clear();
  ASSERT_TRUE(runtime_.run(program.workspaces->reconnect_workspace(added->id, fake_route(), "t1")));
  EXPECT_EQ(calls.size(), 2u);
  program.close(runtime_);
}

}  // namespace
}  // namespace zazava::workspaces
