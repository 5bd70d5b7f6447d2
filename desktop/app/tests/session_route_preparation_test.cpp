// A session's route as the desktop prepares it: a Chat Completions supplier
// goes through the Zelm sidecar (here the supervisor tests' stand-in) and
// gets its model catalog; a Responses supplier is left as resolved.

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include "desktop/agent/runtime/config_args.h"
#include "desktop/app/app_state_construction.h"
#include "desktop/app/session_route_preparation.h"
#include "desktop/app/zelm_wiring.h"
#include "desktop/zelm_client/sidecar_stop.h"
#include "tests/fakes/codex_fixture.h"

namespace zazava::app {
namespace {

namespace asio = boost::asio;

class SessionRoutePreparationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runner_ = std::thread([this] { io_.run(); });
    auto state = new_app_state({folder_.path() / "data", std::nullopt, {}});
    ASSERT_TRUE(state) << state.error();
    state_ = *state;
    platform::AppPaths paths;
    paths.log_dir = folder_.path() / "logs";
    auto host = std::make_shared<zelm_client::ZelmHost>(
        *make_zelm_host(state_, paths, blocking_.get_executor()));
    host->environment = [] {
      auto env = process::current_environment();
      env["ZAZAVA_ZELM_BIN"] =
          std::string(ZAZAVA_SOURCE_DIR) + "/desktop/zelm_client/tests/fake_zelm_sidecar.py";
      env["FAKE_ZELM_MODE"] = "healthy";
      return env;
    };
    state_->zelm = host;

    app_state::ProviderDefinition provider;
    provider.id = "p1";
    provider.name = "Provider";
    provider.model = "m1";
    provider.default_supplier_id = "chat";
    app_state::SupplierDefinition chat;
    chat.id = "chat";
    chat.name = "Chat";
    chat.base_url = "https://chat.example/v1";
    chat.wire_api = "chat/completions";
    chat.experimental_bearer_token = "upstream-secret";
    app_state::SupplierDefinition responses = chat;
    responses.id = "resp";
    responses.wire_api = "responses";
    state_->provider_definitions.replace({{provider}, std::nullopt});
    state_->supplier_definitions.replace({{chat, responses}});
    app_state::ZelmStore store;
    store.runtime.enabled = true;
    store.runtime.auto_start = true;
    app_state::ZelmSupplierSidecarConfig config;
    config.supplier_id = "chat";
    config.provider_type = "custom";
    config.enabled = true;
    store.suppliers.push_back(config);
    state_->zelm_state->replace(store);
  }

  void TearDown() override {
    if (state_ && state_->zelm) run(zelm_client::shutdown_zelm_on_app_exit(state_->zelm.get()));
    guard_.reset();
    runner_.join();
    blocking_.join();
  }

  template <class T>
  T run(asio::awaitable<T> task) {
    return asio::co_spawn(io_, std::move(task), asio::use_future).get();
  }

  std::expected<agent::SessionRuntime, std::string> prepare(std::optional<std::string> supplier) {
    return run(prepare_session_route(state_, "p1", std::move(supplier), std::nullopt,
                                     blocking_.get_executor()));
  }

  zazava::testing::TempDir folder_{"route-preparation"};
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> guard_{io_.get_executor()};
  std::thread runner_;
  asio::thread_pool blocking_{2};
  std::shared_ptr<AppState> state_;
};

TEST_F(SessionRoutePreparationTest, ChatSupplierGoesThroughZelmWithItsCatalog) {
  auto runtime = prepare(std::nullopt);
  ASSERT_TRUE(runtime) << runtime.error();
  EXPECT_TRUE(runtime->zelm_routed);
  const auto& args = runtime->profile.config_args;
  EXPECT_EQ(agent::config_arg_value(args, "model_providers.p1.wire_api"), "responses");
  const auto base_url = agent::config_arg_value(args, "model_providers.p1.base_url");
  ASSERT_TRUE(base_url);
  EXPECT_TRUE(base_url->starts_with(*state_->zelm_supervisor->status_snapshot().base_url +
                                    "/zazava/supplier-chat__provider-p1__"));
  const auto catalog = agent::config_arg_value(args, "model_catalog_json");
  ASSERT_TRUE(catalog);
  EXPECT_TRUE(std::filesystem::exists(*catalog)) << *catalog;
  EXPECT_EQ(state_->zelm_supervisor->status_snapshot().target_count, 1u);
}

TEST_F(SessionRoutePreparationTest, ResponsesSupplierIsLeftAsResolvedAndFailuresComeBack) {
  auto runtime = prepare(std::string("resp"));
  ASSERT_TRUE(runtime) << runtime.error();
  EXPECT_FALSE(runtime->zelm_routed);
  EXPECT_EQ(agent::config_arg_value(runtime->profile.config_args, "model_providers.p1.wire_api"),
            "responses");
  EXPECT_EQ(state_->zelm_supervisor->status_snapshot().phase, "stopped");

  auto store = state_->zelm_state->copy();
  store.runtime.enabled = false;
  state_->zelm_state->replace(store);
  auto refused = prepare(std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "chat/completions supplier `Chat` requires Zelm. Enable Zelm and configure a "
            "provider preset before starting a Codex session.");
}

}  // namespace
}  // namespace zazava::app

namespace zazava::app {
namespace {

TEST_F(SessionRoutePreparationTest, SessionLookupsResolveTheKeyWithoutPreparing) {
  EXPECT_EQ(resolve_session_route_key(*state_, "p1", std::string("resp"), std::nullopt).value(),
            "managed::p1::resp");
  EXPECT_EQ(resolve_session_route_key(*state_, " ", std::nullopt, std::nullopt).value(),
            "__default__");
  EXPECT_EQ(resolve_session_route_key(*state_, "nope", std::nullopt, std::nullopt).error(),
            "unknown provider profile: nope");
  // Nothing was asked of the suppliers and no catalog was written.
  EXPECT_FALSE(std::filesystem::exists(state_->data_dir / "provider-model-catalogs"));
}

}  // namespace
}  // namespace zazava::app
