#pragma once
// A ZelmHost over temporary folders, a small runtime to run its coroutines,
// and the fake sidecar (fake_zelm_sidecar.py) as the `zelm` executable.

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/json/parse.hpp>

#include "desktop/zelm_client/zelm_host.h"
#include "tests/fakes/codex_fixture.h"

namespace zazava::zelm_client::testing {

namespace asio = boost::asio;

inline std::filesystem::path fake_sidecar_script() {
  return std::filesystem::path(ZAZAVA_SOURCE_DIR) /
         "desktop/zelm_client/tests/fake_zelm_sidecar.py";
}

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Polls until `condition` holds or `limit` passes.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

inline bool process_alive(pid_t pid) {
  return pid > 0 && ::kill(pid, 0) == 0;
}

// A supplier that speaks Chat Completions at `base_url`.
inline app_state::SupplierDefinition chat_supplier(std::string id, std::string base_url) {
  app_state::SupplierDefinition supplier;
  supplier.id = std::move(id);
  supplier.name = supplier.id;
  supplier.base_url = std::move(base_url);
  supplier.wire_api = "chat/completions";
  return supplier;
}

// An enabled Zelm config of `supplier_id` with a provider type.
inline app_state::ZelmSupplierSidecarConfig routed_config(std::string supplier_id) {
  app_state::ZelmSupplierSidecarConfig config;
  config.supplier_id = std::move(supplier_id);
  config.provider_type = "custom";
  config.enabled = true;
  return config;
}

// The supervisor's world for one test.
class ZelmWorld {
 public:
  ZelmWorld() : guard_(io_.get_executor()) {
    for (int i = 0; i < 2; ++i)
      threads_.emplace_back([this] { io_.run(); });
    host.runtime = new_zelm_runtime_state();
    host.store = std::make_shared<ZelmStoreState>();
    host.providers = [this] {
      std::lock_guard lock(mutex_);
      return providers_;
    };
    host.suppliers = [this] {
      std::lock_guard lock(mutex_);
      return suppliers_;
    };
    host.paths.data_dir = data_.path();
    host.paths.log_dir = logs_.path() / "logs";
    host.paths.executable = data_.path() / "bin" / "zazava";
    host.blocking = blocking_.get_executor();
    host.environment = [this] {
      auto env = process::current_environment();
      std::lock_guard lock(mutex_);
      for (const auto& [name, value] : env_)
        env[name] = value;
      return env;
    };
    // Short limits keep the failure paths quick; the rules are the same.
    host.timings.health_budget = std::chrono::milliseconds(2'500);
    host.timings.exit_wait = std::chrono::milliseconds(1'000);
    set_env("ZAZAVA_ZELM_BIN", fake_sidecar_script().string());
    set_env("FAKE_ZELM_RECORD", (data_.path() / "sidecar-start.json").string());
    set_env("FAKE_ZELM_LOG", (data_.path() / "sidecar-requests.jsonl").string());
    enable_runtime(true);
  }

  ~ZelmWorld() {
    // Whatever is still recorded ends with the record.
    host.runtime->with_state([](ZelmRuntimeState& state) { state.child.reset(); });
    guard_.reset();
    io_.stop();
    for (auto& thread : threads_)
      thread.join();
    blocking_.join();
  }

  template <class T>
  T run(asio::awaitable<T> task) {
    return asio::co_spawn(io_, std::move(task), asio::use_future).get();
  }
  template <class T>
  std::future<T> spawn(asio::awaitable<T> task) {
    return asio::co_spawn(io_, std::move(task), asio::use_future);
  }

  void set_env(const std::string& name, const std::string& value) {
    std::lock_guard lock(mutex_);
    env_[name] = value;
  }
  void set_mode(const std::string& mode) { set_env("FAKE_ZELM_MODE", mode); }

  void enable_runtime(bool enabled, bool auto_start = false) {
    auto store = host.store->copy();
    store.runtime.enabled = enabled;
    store.runtime.auto_start = auto_start;
    host.store->replace(std::move(store));
  }

  void set_stores(std::vector<app_state::ProviderDefinition> providers,
                  std::vector<app_state::SupplierDefinition> suppliers) {
    std::lock_guard lock(mutex_);
    providers_ = std::move(providers);
    suppliers_ = std::move(suppliers);
  }

  // What the fake sidecar recorded when it started last.
  boost::json::value sidecar_start() const {
    return boost::json::parse(read_text(data_.path() / "sidecar-start.json"));
  }
  // Every request the fake sidecars received, oldest first.
  std::vector<boost::json::value> sidecar_requests() const {
    std::vector<boost::json::value> requests;
    std::istringstream lines(read_text(data_.path() / "sidecar-requests.jsonl"));
    std::string line;
    while (std::getline(lines, line)) {
      if (!line.empty()) requests.push_back(boost::json::parse(line));
    }
    return requests;
  }

  const std::filesystem::path& data_dir() const { return data_.path(); }
  asio::any_io_executor executor() { return io_.get_executor(); }

  ZelmHost host;

 private:
  zazava::testing::TempDir data_{"zelm-data"};
  zazava::testing::TempDir logs_{"zelm-logs"};
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> guard_;
  std::vector<std::thread> threads_;
  asio::thread_pool blocking_{2};
  std::mutex mutex_;
  std::map<std::string, std::string> env_;
  std::vector<app_state::ProviderDefinition> providers_;
  std::vector<app_state::SupplierDefinition> suppliers_;
};

}  // namespace zazava::zelm_client::testing
