// End to end below the desktop shell: an agent session whose provider's
// supplier speaks only Chat Completions is routed through the real `zelm`
// sidecar. The route is resolved, prepared (sidecar started, target
// registered, launch profile rewritten) and given its model catalog, the real
// `codex app-server` connects, and a turn completes with the answer of the
// fake chat-completions supplier. The sidecar is stopped afterwards.

// g++ 12 misreads the frame of long coroutines as a new/delete mismatch (also
// inside the included test support, so before any include).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <boost/json/parse.hpp>

#include "desktop/agent/session/app_server_event.h"
#include "desktop/agent/session/app_server_io.h"
#include "desktop/agent/session/tests/session_test_support.h"
#include "desktop/providers/catalog_injection.h"
#include "desktop/providers/session_route_resolution.h"
#include "desktop/zelm_client/request_logs.h"
#include "desktop/zelm_client/runtime_profile.h"
#include "desktop/zelm_client/sidecar_stop.h"
#include "desktop/zelm_client/tests/zelm_test_support.h"
#include "tests/fakes/codex_fixture.h"

namespace zazava::zelm_client {
namespace {

namespace asio = boost::asio;
namespace fx = zazava::testing;
namespace js = boost::json;

constexpr std::string_view kUpstreamToken = "upstream-secret-chat-4711";
constexpr std::string_view kAnswer = "Hello from the chat-only supplier";

std::string read_cmdline(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::string read_environ(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/environ");
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

class ZelmSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    codex_ = fx::find_codex_program();
    if (!codex_) GTEST_SKIP() << "the pinned codex program is not installed (scripts/setup)";
    zelm_ = std::filesystem::path(ZAZAVA_BINARY_DIR) / "zelm" / "zelm";
    if (!std::filesystem::exists(zelm_)) GTEST_SKIP() << "zelm is not built";
    ::setenv("CODEX_HOME", codex_home_.path().c_str(), 1);
    ::setenv("HOME", home_.path().c_str(), 1);

    supplier_fake_ = std::make_unique<fx::FakeResponsesServer>(
        js::parse(
            R"({"steps":[{"kind":"deltas","deltas":["Hello from ","the chat-only supplier"]}],)"
            R"("repeat_last":true})"),
        std::string(kUpstreamToken), "fake_chat_supplier.py");

    world_.set_env("ZAZAVA_ZELM_BIN", zelm_.string());
    world_.enable_runtime(true, true);
    auto store = world_.host.store->copy();
    app_state::ZelmSupplierSidecarConfig config;
    config.supplier_id = "chat";
    config.provider_type = "custom";
    config.enabled = true;
    store.suppliers.push_back(config);
    world_.host.store->replace(store);

    stores_ = std::make_shared<agent::testing::TestStores>();
    app_state::WorkspaceEntry workspace;
    workspace.id = "w1";
    workspace.name = "w1";
    workspace.path = workspace_dir_.path().string();
    workspace.codex_bin = codex_->string();
    stores_->workspaces.push_back(workspace);
    app_state::ProviderDefinition provider;
    provider.id = "p1";
    provider.name = "Chat Provider";
    provider.model = "fake-model";
    provider.default_supplier_id = "chat";
    stores_->routes.providers.push_back(provider);
    app_state::SupplierDefinition supplier;
    supplier.id = "chat";
    supplier.name = "Chat Supplier";
    supplier.base_url = supplier_fake_->base_url();
    supplier.wire_api = "chat/completions";
    supplier.requires_dadeze_auth = true;
    supplier.experimental_bearer_token = std::string(kUpstreamToken);
    stores_->routes.suppliers.push_back(supplier);
    // The supervisor reads the same stores as the route resolution.
    world_.set_stores(stores_->routes.providers, stores_->routes.suppliers);

    auto services = agent::testing::services_for(stores_);
    // The route of a session as the desktop prepares it: resolved, routed
    // through Zelm, then given its model catalog.
    services.build_route = [this](const app_state::WorkspaceEntry&, std::string profile_id,
                                  std::optional<std::string> supplier_id,
                                  std::optional<std::string> override_id,
                                  agent::RuntimeSteps steps) {
      return build_route(std::move(profile_id), std::move(supplier_id), std::move(override_id),
                         std::move(steps));
    };
    road_ = std::make_unique<agent::testing::EventRoad>(runtime_.executor());
    sessions_ = std::make_unique<agent::AgentSessions>(runtime_.executor(), std::move(services),
                                                       road_->pipeline);
  }

  asio::awaitable<std::expected<agent::SessionRuntime, std::string>> build_route(
      std::string profile_id, std::optional<std::string> supplier_id,
      std::optional<std::string> override_id, agent::RuntimeSteps steps) {
    providers::RouteStores copy;
    {
      std::lock_guard lock(stores_->mutex);
      copy = stores_->routes;
    }
    auto runtime = providers::resolve_session_route(copy, profile_id, supplier_id, override_id);
    if (!runtime) co_return std::unexpected(std::move(runtime.error()));
    if (steps.after_resolution) steps.after_resolution(*runtime);
    auto rewrite = co_await prepare_zelm_runtime_profile(world_.host, *runtime, copy.providers,
                                                         copy.suppliers);
    if (!rewrite) co_return std::unexpected(std::move(rewrite.error()));
    if (steps.before_catalog) steps.before_catalog(*runtime);
    auto injected = co_await providers::inject_provider_model_catalog(
        catalog_dir_.path(), std::nullopt, rewrite->managed_catalog_context, *runtime,
        world_.host.blocking);
    if (!injected) co_return std::unexpected(std::move(injected.error()));
    co_return std::move(*runtime);
  }

  void TearDown() override {
    if (!sessions_) return;
    for (auto& [key, session] : sessions_->registry().snapshot())
      runtime_.run(agent::close_app_server_session(session));
  }

  bool journal_has(std::string_view method) {
    for (const auto& event : road_->events("w1", "managed::p1::chat")) {
      if (agent::message_method(event.message) == method) return true;
    }
    return false;
  }

  std::optional<std::filesystem::path> codex_;
  std::filesystem::path zelm_;
  fx::TempDir codex_home_{"codex-home"};
  fx::TempDir home_{"home"};
  fx::TempDir workspace_dir_{"workspace"};
  fx::TempDir catalog_dir_{"catalogs"};
  testing::ZelmWorld world_;
  agent::testing::Runtime runtime_;
  std::unique_ptr<fx::FakeResponsesServer> supplier_fake_;
  std::shared_ptr<agent::testing::TestStores> stores_;
  std::unique_ptr<agent::testing::EventRoad> road_;
  std::unique_ptr<agent::AgentSessions> sessions_;
};

TEST_F(ZelmSessionTest, ATurnThroughZelmCompletesWithTheChatSuppliersAnswer) {
  const agent::RouteRequest route{"p1", {}, {}, {}};
  auto connected = runtime_.run(sessions_->connect_workspace_inner("w1", route));
  ASSERT_TRUE(connected) << connected.error();
  auto session = runtime_.run(sessions_->resolve_session_profile_id("w1", route));
  ASSERT_TRUE(session) << session.error();

  const auto status = world_.host.runtime->status_snapshot();
  EXPECT_EQ(status.phase, "running");
  EXPECT_EQ(status.target_count, 1u);
  const auto target_token = world_.host.runtime->with_state(
      [](ZelmRuntimeState& state) { return state.target_tokens.begin()->second; });

  // Tokens travel in the agent's environment, never on its command line;
  // the supplier's own credential stays with the sidecar.
  const pid_t agent_pid = runtime_.run([](agent::SessionPtr s) -> asio::awaitable<pid_t> {
    auto lock = co_await s->child_lock.lock();
    co_return s->child ? s->child->pid() : -1;
  }(*session));
  const std::string cmdline = read_cmdline(agent_pid);
  EXPECT_NE(cmdline.find("app-server"), std::string::npos);
  EXPECT_EQ(cmdline.find(target_token), std::string::npos);
  EXPECT_EQ(cmdline.find(kUpstreamToken), std::string::npos);
  EXPECT_NE(cmdline.find("/zazava/supplier-chat__provider-p1__"), std::string::npos) << cmdline;
  const std::string environ = read_environ(agent_pid);
  EXPECT_NE(environ.find(target_token), std::string::npos);
  EXPECT_EQ(environ.find(kUpstreamToken), std::string::npos);

  js::object thread_params{{"cwd", workspace_dir_.path().string()},
                           {"approvalPolicy", "never"},
                           {"sandbox", "workspace-write"}};
  auto thread = runtime_.run(agent::send_session_request(*session, "thread/start", thread_params));
  ASSERT_TRUE(thread) << thread.error();
  const std::string thread_id(thread->at("result").at("thread").at("id").as_string());
  js::object turn_params{{"threadId", thread_id},
                         {"input", js::array{js::object{{"type", "text"}, {"text", "hi"}}}}};
  auto turn = runtime_.run(
      agent::send_app_server_request(*session, "turn/start", turn_params,
                                     agent::TurnStartRouteContext{"p1", "chat", "fake-model", {}}));
  ASSERT_TRUE(turn) << turn.error();
  ASSERT_TRUE(
      testing::eventually([&] { return journal_has("turn/completed"); }, std::chrono::seconds(60)));

  std::string text;
  for (const auto& event : road_->events("w1", "managed::p1::chat")) {
    if (agent::message_method(event.message) == "item/agentMessage/delta") {
      text += agent::json_str_field(event.message.at("params"), "delta");
    }
    if (agent::message_method(event.message) == "turn/completed") {
      EXPECT_EQ(event.message.at("params").at("turn").at("status"), "completed");
    }
  }
  EXPECT_EQ(text, kAnswer);

  // The chat supplier was called by the sidecar with its own credential.
  const auto upstream = supplier_fake_->requests();
  ASSERT_FALSE(upstream.empty());
  bool chat_call = false;
  for (const auto& request : upstream) {
    if (request.at("path").as_string().ends_with("/chat/completions")) {
      chat_call = true;
      EXPECT_EQ(request.at("authorization"), js::value("Bearer " + std::string(kUpstreamToken)));
    }
  }
  EXPECT_TRUE(chat_call);
  // The sidecar logged the request under the target.
  auto logs = world_.run(list_zelm_request_logs(world_.host, std::nullopt));
  ASSERT_TRUE(logs) << logs.error();
  ASSERT_GE(logs->total, 1u);
  EXPECT_TRUE(logs->items.front().target_id.starts_with("supplier-chat__provider-p1__"));

  auto stopped = world_.run(shutdown_zelm_sidecar(world_.host));
  ASSERT_TRUE(stopped) << stopped.error();
  EXPECT_EQ(world_.host.runtime->status_snapshot().phase, "stopped");
}

}  // namespace
}  // namespace zazava::zelm_client
