#pragma once
// A runtime, an event recorder and an AgentSessions wired to test stores.

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "desktop/agent/session/agent_sessions.h"
#include "desktop/providers/session_route_resolution.h"

namespace zazava::agent::testing {

// Runs an io_context on two threads for the life of the object.
class Runtime {
 public:
  Runtime() : guard_(context_.get_executor()) {
    for (int i = 0; i < 2; ++i)
      threads_.emplace_back([this] { context_.run(); });
  }
  ~Runtime() {
    guard_.reset();
    context_.stop();
    for (auto& t : threads_)
      t.join();
  }
  asio::any_io_executor executor() { return context_.get_executor(); }

  // Runs a coroutine to completion and returns its result.
  template <class T>
  T run(asio::awaitable<T> task) {
    return asio::co_spawn(context_, std::move(task), asio::use_future).get();
  }

 private:
  asio::io_context context_;
  asio::executor_work_guard<asio::io_context::executor_type> guard_;
  std::vector<std::thread> threads_;
};

class RecordingEmitter : public bridge::EventEmitter {
 public:
  void emit_json(std::string_view, std::string_view) override {}
  bridge::ChatDelivery emit_json_to_chat_windows(std::string_view name,
                                                 std::string_view payload) override {
    std::lock_guard lock(mutex_);
    events_.emplace_back(std::string(name), std::string(payload));
    return bridge::ChatDelivery::delivered;
  }
  bool emit_json_to(std::string_view, std::string_view, std::string_view) override { return true; }
  std::size_t count() const {
    std::lock_guard lock(mutex_);
    return events_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> events_;
};

// The road of agent events as the application state builds it.
struct EventRoad {
  explicit EventRoad(asio::any_io_executor executor)
      : path(journal, emitter, executor, observers()),
        pipeline(std::make_shared<AgentEventPipeline>(executor, path)) {}

  static bridge::AppServerEventObservers observers() {
    bridge::AppServerEventObservers observers;
    observers.stage_log = log_app_server_event_stage;
    return observers;
  }

  // Every journaled event of one session, oldest first.
  std::vector<AppServerEvent> events(const std::string& workspace_id, const std::string& profile_id,
                                     std::uint64_t after = 0) const {
    bridge::AppServerEventJournalQuery query;
    query.workspace_id = workspace_id;
    query.profile_id = profile_id;
    query.after_seq = after;
    query.limit = bridge::AppServerEventJournal::kCapacity;
    return journal.read(query).events;
  }

  bridge::AppServerEventJournal journal;
  RecordingEmitter emitter;
  bridge::AppServerEventPath path;
  std::shared_ptr<AgentEventPipeline> pipeline;
};

// Polls until `condition` holds or `limit` passes.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

// The provider "fake" (model "fake-model") reached through the supplier
// "local" at `base_url` with `token`: the route "managed::fake::local".
inline void add_fake_supplier_route(providers::RouteStores& routes, const std::string& base_url,
                                    std::string_view token) {
  app_state::ProviderDefinition provider;
  provider.id = "fake";
  provider.name = "Fake";
  provider.model = "fake-model";
  provider.default_supplier_id = "local";
  routes.providers.push_back(provider);
  app_state::SupplierDefinition supplier;
  supplier.id = "local";
  supplier.base_url = base_url;
  supplier.wire_api = "responses";
  supplier.experimental_bearer_token = std::string(token);
  routes.suppliers.push_back(supplier);
}

// Stores the tests can change between connections.
struct TestStores {
  std::mutex mutex;
  std::vector<app_state::WorkspaceEntry> workspaces;
  AgentSettingsView settings;
  providers::RouteStores routes;
};

inline AgentSessionServices services_for(std::shared_ptr<TestStores> stores) {
  AgentSessionServices services;
  services.find_workspace =
      [stores](std::string_view id) -> std::optional<app_state::WorkspaceEntry> {
    std::lock_guard lock(stores->mutex);
    for (const auto& w : stores->workspaces) {
      if (w.id == id) return w;
    }
    return std::nullopt;
  };
  services.settings = [stores] {
    std::lock_guard lock(stores->mutex);
    return stores->settings;
  };
  services.build_route =
      [stores](const app_state::WorkspaceEntry&, std::string profile_id,
               std::optional<std::string> supplier_id, std::optional<std::string> override_id,
               RuntimeSteps steps) -> asio::awaitable<std::expected<SessionRuntime, std::string>> {
    providers::RouteStores copy;
    {
      std::lock_guard lock(stores->mutex);
      copy = stores->routes;
    }
    auto runtime = providers::resolve_session_route(copy, profile_id, supplier_id, override_id);
    if (runtime) steps.apply_all(*runtime);
    co_return runtime;
  };
  services.client_version = "0.1.0";
  return services;
}

}  // namespace zazava::agent::testing
