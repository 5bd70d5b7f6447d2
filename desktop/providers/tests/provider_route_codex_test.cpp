// A provider made through the commands, reached by the real `codex
// app-server`: the thread routed to it runs a turn on the fake model server,
// the agent lists the models of the generated catalog, and switching the
// thread's route respawns the session with the other provider; the
// supplier's token reaches the supplier but no command the agent runs and no
// file it writes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <boost/asio/thread_pool.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "desktop/agent/runtime/config_args.h"
#include "desktop/agent/runtime/session_profile_rules.h"
#include "desktop/agent/session/app_server_io.h"
#include "desktop/agent/session/tests/session_test_support.h"
#include "desktop/providers/provider_commands.h"
#include "desktop/providers/session_route_preparation.h"
#include "desktop/providers/tests/memory_provider_state.h"
#include "tests/fakes/codex_fixture.h"

namespace zazava::providers {
namespace {

namespace fx = zazava::testing;
namespace at = zazava::agent::testing;

constexpr std::string_view kToken = "provider-route-token-0815";
constexpr std::string_view kTab = "attached::tab::1";

// The stand-in for the Zelm sidecar's runtime profile: a Chat Completions
// supplier's session reaches a Responses endpoint (here the fake server
// itself, which speaks both), and the catalog is built from the supplier.
boost::asio::awaitable<std::expected<std::optional<ManagedCatalogContext>, std::string>>
route_through_responses_endpoint(agent::SessionRuntime& runtime,
                                 const std::optional<app_state::SupplierDefinition>& supplier) {
  if (!supplier || supplier->wire_api != "chat/completions") co_return std::nullopt;
  agent::set_config_arg(runtime.profile.config_args,
                        "model_providers." + *runtime.provider_id + ".wire_api",
                        agent::toml_string("responses"));
  ManagedCatalogContext context;
  context.supplier = supplier;
  co_return context;
}

class ProviderRouteCodexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    codex_ = fx::find_codex_program();
    if (!codex_) GTEST_SKIP() << "the pinned codex program is not installed (scripts/setup)";
    ::setenv("CODEX_HOME", codex_home_.path().c_str(), 1);
    ::setenv("HOME", home_.path().c_str(), 1);

    auto chat_script = boost::json::parse(R"({
        "models": [{"id": "fake-chat-model", "object": "model", "context_length": 65536},
                   {"id": "second-chat-model", "object": "model"}],
        "steps": [{"kind": "text", "text": "answer from one"}]})");
    one_ = std::make_unique<fx::FakeResponsesServer>(chat_script, std::string(kToken));
    two_ = std::make_unique<fx::FakeResponsesServer>(
        boost::json::parse(R"({"steps": [{"kind": "text", "text": "answer from two"}]})"),
        std::string(kToken));

    auto pool = app_state::open_app_state_db(data_.path() / "app-state.sqlite");
    ASSERT_TRUE(pool) << pool.error();
    commands_ = memory_services(memory_, settings_, *pool);
    app_state::WorkspaceEntry workspace;
    workspace.id = "w1";
    workspace.name = "w1";
    workspace.path = workspace_dir_.path().string();
    workspace.codex_bin = codex_->string();
    memory_.workspaces["w1"] = workspace;

    stores_ = std::make_shared<at::TestStores>();
    stores_->workspaces.push_back(workspace);
    auto services = at::services_for(stores_);
    SessionRoutePreparation preparation;
    preparation.stores = [this] {
      RouteStores stores;
      stores.launch_profiles = settings_.current().provider_profiles;
      stores.providers = memory_.providers.providers;
      stores.suppliers = memory_.suppliers.suppliers;
      return stores;
    };
    preparation.catalog_dir = data_.path();
    preparation.blocking = blocking_.get_executor();
    preparation.prepare_zelm_route = &route_through_responses_endpoint;
    services.build_route = [preparation](const app_state::WorkspaceEntry&, std::string profile,
                                         std::optional<std::string> supplier,
                                         std::optional<std::string> override_id,
                                         agent::RuntimeSteps steps) {
      return prepare_session_route(preparation, std::move(profile), std::move(supplier),
                                   std::move(override_id), std::move(steps));
    };
    services.thread_routes = [this] {
      std::lock_guard lock(memory_.mutex);
      return memory_.routes;
    };
    road_ = std::make_unique<at::EventRoad>(runtime_.executor());
    sessions_ = std::make_unique<agent::AgentSessions>(runtime_.executor(), std::move(services),
                                                       road_->pipeline);
  }

  void TearDown() override {
    if (!sessions_) return;
    for (auto& [key, session] : sessions_->registry().snapshot())
      runtime_.run(agent::close_app_server_session(session));
    blocking_.join();
  }

  agent::SessionPtr connect(std::string provider_id) {
    agent::RouteRequest route{std::move(provider_id), {}, {}, std::string(kTab)};
    auto connected = runtime_.run(sessions_->connect_workspace_inner("w1", route));
    EXPECT_TRUE(connected) << connected.error();
    return sessions_->lookup_session_by_key(agent::codex_process_label("w1", kTab));
  }

  // The session that serves the thread, found through the thread's route in
  // the routing store (the tab is the only thing the request names).
  agent::SessionPtr session_of_thread(const std::string& thread_id) {
    agent::RouteRequest by_thread{{}, {}, {}, std::string(kTab)};
    auto found =
        runtime_.run(sessions_->resolve_thread_session_connected("w1", thread_id, by_thread));
    EXPECT_TRUE(found) << found.error();
    return found ? *found : nullptr;
  }

  void route_thread(const std::string& thread_id, std::string provider_id,
                    std::string supplier_id) {
    app_state::ThreadRoutingEntry route;
    route.workspace_id = "w1";
    route.thread_id = thread_id;
    route.provider_id = std::move(provider_id);
    route.supplier_id = std::move(supplier_id);
    auto routed = update_thread_routing_store(*commands_, app_state::ThreadRoutingStore{{route}});
    ASSERT_TRUE(routed) << routed.error();
  }

  boost::json::value request(agent::SessionPtr session, std::string method,
                             boost::json::value params) {
    auto reply =
        runtime_.run(agent::send_session_request(session, std::move(method), std::move(params)));
    EXPECT_TRUE(reply) << reply.error();
    return reply ? *reply : boost::json::value();
  }

  // Sends a turn and waits until the supplier has answered it.
  void run_turn(agent::SessionPtr session, const std::string& thread_id,
                const fx::FakeResponsesServer& server, agent::TurnStartRouteContext route) {
    boost::json::object input{{"type", "text"}, {"text", "hello"}};
    auto reply = runtime_.run(agent::send_app_server_request(
        session, "turn/start",
        boost::json::object{{"threadId", thread_id}, {"input", boost::json::array{input}}},
        std::move(route)));
    ASSERT_TRUE(reply) << reply.error();
    const bool answered = at::eventually([&] {
      for (const auto& logged : server.requests()) {
        if (logged.at("path").as_string().ends_with("/responses")) return true;
      }
      return false;
    });
    ASSERT_TRUE(answered);
  }

  std::optional<std::filesystem::path> codex_;
  fx::TempDir codex_home_{"provider-route-codex-home"};
  fx::TempDir home_{"provider-route-home"};
  fx::TempDir data_{"provider-route-data"};
  fx::TempDir workspace_dir_{"provider-route-workspace"};
  std::unique_ptr<fx::FakeResponsesServer> one_;
  std::unique_ptr<fx::FakeResponsesServer> two_;
  settings::SettingsState settings_{settings::default_app_settings()};
  MemoryState memory_;
  std::unique_ptr<ProviderCommandServices> commands_;
  std::shared_ptr<at::TestStores> stores_;
  boost::asio::thread_pool blocking_{2};
  at::Runtime runtime_;
  std::unique_ptr<at::EventRoad> road_;
  std::unique_ptr<agent::AgentSessions> sessions_;
};

TEST_F(ProviderRouteCodexTest, ProviderFromCommandsRunsTurnsListsItsCatalogAndSwitches) {
  auto supplier = [&](std::string id, std::string name, const fx::FakeResponsesServer& server,
                      std::string wire_api) {
    app_state::SupplierDefinition s;
    s.id = std::move(id);
    s.name = std::move(name);
    s.base_url = server.base_url();
    s.wire_api = std::move(wire_api);
    s.experimental_bearer_token = std::string(kToken);
    return s;
  };
  auto suppliers = update_supplier_store(
      *commands_,
      app_state::SupplierStore{{supplier("chat", "ChatUpstream", *one_, "chat/completions"),
                                supplier("resp", "Second", *two_, "responses")}});
  ASSERT_TRUE(suppliers) << suppliers.error();
  app_state::ProviderDefinition one;
  one.id = "one";
  one.name = "one";
  one.default_supplier_id = "chat";
  app_state::ProviderDefinition two;
  two.id = "two";
  two.name = "two";
  two.model = "fake-model";
  two.default_supplier_id = "resp";
  auto providers = update_provider_store(*commands_, app_state::ProviderStore{{one, two}, "one"});
  ASSERT_TRUE(providers) << providers.error();

  // Provider one: its supplier's model list becomes the agent's catalog.
  auto session = connect("one");
  ASSERT_TRUE(session);
  auto listed = boost::json::serialize(request(session, "model/list", boost::json::object{}));
  EXPECT_NE(listed.find("fake-chat-model"), std::string::npos) << listed;
  EXPECT_NE(listed.find("second-chat-model"), std::string::npos) << listed;
  EXPECT_NE(listed.find("chat/completions model exposed to Codex through the Zelm sidecar."),
            std::string::npos)
      << listed;
  bool asked_for_models = false;
  for (const auto& logged : one_->requests()) {
    if (logged.at("path").as_string().ends_with("/models")) asked_for_models = true;
  }
  EXPECT_TRUE(asked_for_models);

  auto started = request(session, "thread/start",
                         boost::json::object{{"cwd", workspace_dir_.path().string()},
                                             {"approvalPolicy", "never"},
                                             {"sandbox", "read-only"}});
  const std::string thread_id(started.at("result").at("thread").at("id").as_string());
  // Routed to provider one, the thread is served by the session it has.
  route_thread(thread_id, "one", "chat");
  ASSERT_EQ(session_of_thread(thread_id), session);
  run_turn(session, thread_id, *one_, {"one", "chat", "fake-chat-model", {}});
  std::string sent_model;
  for (const auto& logged : one_->requests()) {
    if (logged.at("path").as_string().ends_with("/responses")) {
      sent_model = std::string(logged.at("body").at("model").as_string());
      EXPECT_EQ(logged.at("authorization").as_string(), "Bearer " + std::string(kToken));
    }
  }
  EXPECT_EQ(sent_model, "fake-chat-model");

  // The thread is routed to provider two: its session respawns with it.
  route_thread(thread_id, "two", "resp");
  auto respawned = session_of_thread(thread_id);
  ASSERT_TRUE(respawned);
  EXPECT_NE(respawned, session) << "a new runtime fingerprint starts a new agent";
  EXPECT_FALSE(runtime_.run(agent::workspace_session_alive(session)));
  // The agent keeps a thread on the provider it was made with; the new
  // session serves the thread's new route from here on.
  auto next = request(respawned, "thread/start",
                      boost::json::object{{"cwd", workspace_dir_.path().string()},
                                          {"approvalPolicy", "never"},
                                          {"sandbox", "read-only"}});
  const std::string next_id(next.at("result").at("thread").at("id").as_string());
  run_turn(respawned, next_id, *two_, {"two", "resp", "fake-model", {}});
  for (const auto& logged : two_->requests()) {
    if (logged.at("path").as_string().ends_with("/responses")) {
      EXPECT_EQ(logged.at("body").at("model").as_string(), "fake-model");
    }
  }
}

// Every function call output the agent sent back to the model in `body`.
std::vector<std::string> tool_outputs(const boost::json::value& body) {
  std::vector<std::string> outputs;
  const auto* input = body.is_object() ? body.as_object().if_contains("input") : nullptr;
  if (input == nullptr || !input->is_array()) return outputs;
  for (const auto& item : input->as_array()) {
    if (!item.is_object() || item.as_object().if_contains("type") == nullptr ||
        item.at("type") != "function_call_output")
      continue;
    const auto& output = item.at("output");
    outputs.push_back(output.is_string() ? std::string(output.as_string())
                                         : boost::json::serialize(output));
  }
  return outputs;
}

// The files under `root` whose bytes contain `needle`.
std::vector<std::string> files_containing(const std::filesystem::path& root,
                                          std::string_view needle) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (bytes.str().find(needle) != std::string::npos) found.push_back(entry.path().string());
  }
  return found;
}

TEST_F(ProviderRouteCodexTest, SupplierTokenReachesTheSupplierButNoToolOutputOrAgentFile) {
  // The model asks for the environment of a command and for the shell
  // snapshots the agent wrote for its commands.
  fx::FakeResponsesServer tools(boost::json::parse(R"({"steps": [
      {"kind": "shell", "command": "env"},
      {"kind": "shell", "command": "cat \"$CODEX_HOME\"/shell_snapshots/*"},
      {"kind": "text", "text": "done"}]})"),
                                std::string(kToken));
  app_state::SupplierDefinition supplier;
  supplier.id = "resp";
  supplier.name = "Upstream";
  supplier.base_url = tools.base_url();
  supplier.wire_api = "responses";
  supplier.experimental_bearer_token = std::string(kToken);
  ASSERT_TRUE(update_supplier_store(*commands_, app_state::SupplierStore{{supplier}}));
  app_state::ProviderDefinition provider;
  provider.id = "tools";
  provider.name = "tools";
  provider.model = "fake-model";
  provider.default_supplier_id = "resp";
  ASSERT_TRUE(update_provider_store(*commands_, app_state::ProviderStore{{provider}, "tools"}));

  auto session = connect("tools");
  ASSERT_TRUE(session);
  auto started = request(session, "thread/start",
                         boost::json::object{{"cwd", workspace_dir_.path().string()},
                                             {"approvalPolicy", "never"},
                                             {"sandbox", "danger-full-access"}});
  const std::string thread_id(started.at("result").at("thread").at("id").as_string());
  run_turn(session, thread_id, tools, {"tools", "resp", "fake-model", {}});
  auto model_calls = [&] {
    std::vector<boost::json::value> calls;
    for (auto& logged : tools.requests()) {
      if (logged.at("path").as_string().ends_with("/responses")) calls.push_back(logged);
    }
    return calls;
  };
  ASSERT_TRUE(at::eventually([&] { return model_calls().size() == 3; }));

  const auto calls = model_calls();
  for (const auto& call : calls) {
    EXPECT_EQ(call.at("authorization").as_string(), "Bearer " + std::string(kToken));
    EXPECT_EQ(boost::json::serialize(call.at("body")).find(kToken), std::string::npos);
  }
  const auto outputs = tool_outputs(calls.back().at("body"));
  ASSERT_EQ(outputs.size(), 2u);
  // Both commands ran and printed what they were asked for.
  EXPECT_NE(outputs[0].find("CODEX_HOME="), std::string::npos) << outputs[0];
  EXPECT_NE(outputs[1].find("declare -x CODEX_HOME="), std::string::npos) << outputs[1];
  for (const auto& output : outputs)
    EXPECT_EQ(output.find(kToken), std::string::npos) << output;
  EXPECT_TRUE(std::filesystem::exists(codex_home_.path() / "shell_snapshots"));
  EXPECT_EQ(files_containing(codex_home_.path(), kToken), std::vector<std::string>{});

  runtime_.run(agent::close_app_server_session(session));
  EXPECT_EQ(files_containing(codex_home_.path(), kToken), std::vector<std::string>{});
}

}  // namespace
}  // namespace zazava::providers
