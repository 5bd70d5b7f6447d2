#pragma once
// The stores a Workspaces object works on, an app-state database in a
// temporary folder, a runtime and an event recorder.

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/json/parse.hpp>

#include "desktop/agent/session/tests/session_test_support.h"
#include "desktop/workspaces/workspaces.h"
#include "tests/fakes/codex_fixture.h"

namespace zazava::workspaces::testing {

// The agent tests' runtime with a blocking pool beside it.
struct Runtime : agent::testing::Runtime {
  ~Runtime() { blocking.join(); }
  asio::thread_pool blocking{2};
};

class EventRecorder : public bridge::EventEmitter {
 public:
  void emit_json(std::string_view name, std::string_view payload) override {
    std::lock_guard lock(mutex_);
    events_.emplace_back(std::string(name), boost::json::parse(payload));
  }
  bridge::ChatDelivery emit_json_to_chat_windows(std::string_view, std::string_view) override {
    return bridge::ChatDelivery::delivered;
  }
  bool emit_json_to(std::string_view, std::string_view, std::string_view) override { return true; }

  // The payloads of the scan events, oldest first.
  std::vector<boost::json::object> scan_events() const {
    std::lock_guard lock(mutex_);
    std::vector<boost::json::object> out;
    for (const auto& [name, payload] : events_) {
      if (name == kWorkspaceThreadScanEvent) out.push_back(payload.as_object());
    }
    return out;
  }
  // Waits until a scan event of `phase` ("completed" or "failed") arrived.
  std::optional<boost::json::object> wait_for_phase(std::string_view phase,
                                                    std::size_t occurrence = 1) const {
    for (int i = 0; i < 3000; ++i) {
      std::size_t seen = 0;
      for (const auto& event : scan_events()) {
        if (event.at("phase").as_string() == phase && ++seen == occurrence) return event;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, boost::json::value>> events_;
};

// The application state's members that the workspaces use.
struct StateStores {
  explicit StateStores(const std::filesystem::path& folder)
      : db(*app_state::open_app_state_db(folder / "app-state.sqlite")) {}
  WorkspaceStores refs() {
    return {db, workspaces, routes, access, cache, scans, risk_control, account_gateway, records};
  }
  // The agent sessions' lookup of a workspace, in this workspace map.
  std::function<std::optional<app_state::WorkspaceEntry>(std::string_view)> workspace_finder() {
    return [this](std::string_view id) -> std::optional<app_state::WorkspaceEntry> {
      auto map = workspaces.lock();
      auto it = map->find(std::string(id));
      if (it == map->end()) return std::nullopt;
      return it->second;
    };
  }
  app_state::AppStatePool db;
  util::Guarded<app_state::WorkspaceEntryMap> workspaces;
  util::Guarded<app_state::ThreadRoutingStore> routes;
  util::Guarded<app_state::ThreadAccessStore> access;
  util::Guarded<app_state::ThreadListCacheStore> cache;
  util::Guarded<IdSet> scans;
  util::Guarded<app_state::RiskControlPolicyStore> risk_control;
  util::Guarded<app_state::CodexAccountGatewayStore> account_gateway;
  WorkspaceRecordWriter records{db, workspaces, routes, access};
};

}  // namespace zazava::workspaces::testing
