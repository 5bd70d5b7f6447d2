#pragma once
// A thread and turn service over real stores (temporary app-state and
// Symphony databases), real agent sessions of the pinned `codex` and the
// fake model supplier: what the desktop run builds, without its windows.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <mutex>
#include <vector>

#include <boost/asio/thread_pool.hpp>
#include <boost/json/parse.hpp>

#include "common/util/guarded.h"
#include "desktop/agent/session/app_server_io.h"
#include "desktop/agent/session/tests/session_test_support.h"
#include "desktop/agent/threads/tests/thread_state_fixture.h"
#include "desktop/agent/turns/conversation_service.h"
#include "tests/fakes/codex_fixture.h"

namespace zazava::agent::testing {

namespace fx = zazava::testing;

inline constexpr std::string_view kFakeToken = "fake-secret-token-4711";

// Every front-end event, by name.
class AllEventsEmitter : public bridge::EventEmitter {
 public:
  void emit_json(std::string_view name, std::string_view payload) override {
    record(name, payload);
  }
  bridge::ChatDelivery emit_json_to_chat_windows(std::string_view name,
                                                 std::string_view payload) override {
    record(name, payload);
    return bridge::ChatDelivery::delivered;
  }
  bool emit_json_to(std::string_view, std::string_view name, std::string_view payload) override {
    record(name, payload);
    return true;
  }
  std::size_t count(std::string_view name) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& [event, payload] : events_)
      n += event == name ? 1 : 0;
    return n;
  }

 private:
  void record(std::string_view name, std::string_view payload) {
    std::lock_guard lock(mutex_);
    events_.emplace_back(std::string(name), std::string(payload));
  }
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> events_;
};

class ConversationFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    codex_ = fx::find_codex_program();
    if (!codex_) GTEST_SKIP() << "the pinned codex program is not installed (scripts/setup)";
  }

  void TearDown() override {
    if (!sessions_) return;
    for (auto& [key, session] : sessions_->registry().snapshot())
      runtime_.run(close_app_server_session(session));
  }

  // Starts the fake supplier with `script` and builds the service with one
  // workspace "w1" (and a second one, "w2").
  void start(const char* script) {
    server_ = std::make_unique<fx::FakeResponsesServer>(boost::json::parse(script),
                                                        std::string(kFakeToken));
    ::setenv("CODEX_HOME", codex_home_.path().c_str(), 1);
    ::setenv("HOME", home_.path().c_str(), 1);
    stores_ = std::make_unique<Stores>(data_dir_.path());
    auto settings = stores_->settings.current();
    settings.codex_bin = codex_->string();
    stores_->settings.replace(settings);
    add_workspace("w1", workspace_dir_.path());
    add_workspace("w2", other_dir_.path());

    add_fake_supplier_route(stores_->routes, server_->base_url(), kFakeToken);

    active_turns_ = std::make_shared<ActiveTurnSet>();
    bridge::AppServerEventObservers observers;
    observers.stage_log = log_app_server_event_stage;
    observers.journaled = [active = active_turns_](const AppServerEvent& event) {
      track_turn_activity(*active, event);
    };
    path_ = std::make_unique<bridge::AppServerEventPath>(journal_, emitter_, runtime_.executor(),
                                                         std::move(observers));
    pipeline_ = std::make_shared<AgentEventPipeline>(
        runtime_.executor(), *path_,
        [this](std::string w, std::string t,
               std::string title) -> asio::awaitable<std::expected<void, std::string>> {
          co_return co_await persist_title(std::move(w), std::move(t), std::move(title));
        });
    sessions_ = std::make_shared<AgentSessions>(
        runtime_.executor(), stores_->session_services(data_dir_.path()), pipeline_);
    workspace_service_ = std::make_shared<workspaces::Workspaces>(
        runtime_.executor(), blocking_, stores_->workspace_stores(), sessions_, emitter_,
        workspace_services_);
    ThreadAppState threads{stores_->workspaces,      stores_->settings,
                           stores_->thread_access,   stores_->thread_routes,
                           stores_->thread_list,     stores_->mcp_servers,
                           stores_->skill_settings,  stores_->remote_environments,
                           stores_->app_state_db,    stores_->symphony_db,
                           data_dir_.path(),         *sessions_,
                           *workspace_service_,      emitter_,
                           blocking_.get_executor(), "0.1.0"};
    service_ = std::make_unique<ConversationService>(
        threads, TurnStores{stores_->model_instructions, stores_->model_instructions_error},
        *pipeline_, active_turns_, runtime_.executor());
    service_->set_turn_start_telemetry([this](const TurnTelemetryRegistration& registration) {
      turn_starts_.lock()->push_back(registration);
    });
  }

  asio::awaitable<std::expected<void, std::string>> persist_title(std::string workspace_id,
                                                                  std::string thread_id,
                                                                  std::string title);

  void add_workspace(const std::string& id, const std::filesystem::path& path) {
    stores_->add_workspace(id, path, codex_->string());
  }

  RouteRequest fake_route() { return RouteRequest{"fake", {}, {}, {}}; }

  template <class T>
  T run(asio::awaitable<T> task) {
    return runtime_.run(std::move(task));
  }

  // Every journaled message of a workspace's sessions on the fake route.
  std::vector<AppServerEvent> journal(std::string workspace_id = "w1") const {
    bridge::AppServerEventJournalQuery query;
    query.workspace_id = std::move(workspace_id);
    query.profile_id = "managed::fake::local";
    query.limit = bridge::AppServerEventJournal::kCapacity;
    return journal_.read(query).events;
  }
  std::size_t journal_count(std::string_view method, std::string_view thread_id = {}) const {
    std::size_t n = 0;
    for (const auto& event : journal()) {
      if (message_method(event.message) != method) continue;
      if (!thread_id.empty() && notification_thread_id(event.message) != std::string(thread_id))
        continue;
      ++n;
    }
    return n;
  }
  std::optional<boost::json::value> find_journal(std::string_view method_suffix) const {
    for (const auto& event : journal()) {
      if (message_method(event.message).ends_with(method_suffix)) return event.message;
    }
    return std::nullopt;
  }

  std::optional<std::filesystem::path> codex_;
  fx::TempDir codex_home_{"codex-home"};
  fx::TempDir home_{"home"};
  fx::TempDir data_dir_{"app-data"};
  fx::TempDir workspace_dir_{"workspace"};
  fx::TempDir other_dir_{"workspace-2"};
  Runtime runtime_;
  boost::asio::thread_pool blocking_{2};
  std::unique_ptr<fx::FakeResponsesServer> server_;
  std::unique_ptr<Stores> stores_;
  std::shared_ptr<ActiveTurnSet> active_turns_;
  bridge::AppServerEventJournal journal_;
  AllEventsEmitter emitter_;
  std::unique_ptr<bridge::AppServerEventPath> path_;
  std::shared_ptr<AgentEventPipeline> pipeline_;
  std::shared_ptr<AgentSessions> sessions_;
  // Neighbours of the workspaces (the account gateway's RPC); set before start().
  workspaces::WorkspaceServices workspace_services_;
  std::shared_ptr<workspaces::Workspaces> workspace_service_;
  std::unique_ptr<ConversationService> service_;
  // The turn starts handed to the turn telemetry.
  util::Guarded<std::vector<TurnTelemetryRegistration>> turn_starts_;
};

}  // namespace zazava::agent::testing
