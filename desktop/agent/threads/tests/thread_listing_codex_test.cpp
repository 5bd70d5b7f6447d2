// The thread list after a restart, from the real `codex app-server`: a
// thread made on a provider configured only through the program's own
// commands is listed with its first message.

#include <gtest/gtest.h>

#include <cstdlib>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "desktop/agent/runtime/session_profile_rules.h"
#include "desktop/agent/session/app_server_io.h"
#include "desktop/agent/threads/tests/thread_state_fixture.h"
#include "desktop/agent/threads/thread_listing.h"
#include "desktop/providers/provider_commands.h"
#include "desktop/providers/tests/memory_provider_state.h"

namespace zazava::agent::testing {
namespace {

namespace fx = zazava::testing;

constexpr std::string_view kToken = "thread-listing-token";
constexpr std::string_view kTab = "attached::tab::1";
constexpr std::string_view kFirstMessage = "first message on the program's provider";

class ThreadListingCodexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    codex_ = fx::find_codex_program();
    if (!codex_) GTEST_SKIP() << "the pinned codex program is not installed (scripts/setup)";
    // No config.toml: the agent's own default provider is its built-in one.
    ::setenv("CODEX_HOME", codex_home_.path().c_str(), 1);
    ::setenv("HOME", home_.path().c_str(), 1);
    auto settings = local_.stores.settings.current();
    settings.codex_bin = codex_->string();
    local_.stores.settings.replace(settings);
    local_.stores.add_workspace("w1", workspace_.path(), codex_->string());
  }

  void TearDown() override {
    if (!codex_) return;
    close_every_session();
    local_.blocking.join();
  }

  template <class T>
  T run(asio::awaitable<T> task) {
    return local_.runtime.run(std::move(task));
  }

  void close_every_session() {
    for (auto& [key, session] : local_.sessions->registry().snapshot())
      run(close_app_server_session(session));
  }

  boost::json::value request(SessionPtr session, std::string method, boost::json::value params) {
    auto reply = run(send_session_request(session, std::move(method), std::move(params)));
    EXPECT_TRUE(reply) << reply.error();
    return reply ? *reply : boost::json::value();
  }

  std::optional<std::filesystem::path> codex_;
  fx::TempDir codex_home_{"thread-listing-codex-home"};
  fx::TempDir home_{"thread-listing-home"};
  fx::TempDir data_{"thread-listing-data"};
  fx::TempDir workspace_{"thread-listing-workspace"};
  LocalThreadState local_{data_.path()};
};

TEST_F(ThreadListingCodexTest, ThreadOfAProviderFromTheCommandsIsListedWithItsFirstMessage) {
  fx::FakeResponsesServer server(
      boost::json::parse(R"({"steps": [{"kind": "text", "text": "answer"}]})"),
      std::string(kToken));
  providers::MemoryState memory;
  auto commands =
      providers::memory_services(memory, local_.stores.settings, local_.stores.app_state_db);
  app_state::SupplierDefinition supplier;
  supplier.id = "upstream";
  supplier.name = "Upstream";
  supplier.base_url = server.base_url();
  supplier.wire_api = "responses";
  supplier.experimental_bearer_token = std::string(kToken);
  ASSERT_TRUE(providers::update_supplier_store(*commands, app_state::SupplierStore{{supplier}}));
  app_state::ProviderDefinition provider;
  provider.id = "mine";
  provider.name = "Mine";
  provider.model = "fake-model";
  provider.default_supplier_id = "upstream";
  ASSERT_TRUE(
      providers::update_provider_store(*commands, app_state::ProviderStore{{provider}, "mine"}));
  {
    std::lock_guard lock(local_.stores.routes_mutex);
    local_.stores.routes.providers = memory.providers.providers;
    local_.stores.routes.suppliers = memory.suppliers.suppliers;
    local_.stores.routes.launch_profiles = local_.stores.settings.current().provider_profiles;
  }

  RouteRequest route{"mine", {}, {}, std::string(kTab)};
  auto connected = run(local_.sessions->connect_workspace_inner("w1", route));
  ASSERT_TRUE(connected) << connected.error();
  auto session = local_.sessions->lookup_session_by_key(codex_process_label("w1", kTab));
  ASSERT_TRUE(session);
  auto started = request(session, "thread/start",
                         boost::json::object{{"cwd", workspace_.path().string()},
                                             {"approvalPolicy", "never"},
                                             {"sandbox", "read-only"}});
  const std::string thread_id(started.at("result").at("thread").at("id").as_string());
  boost::json::object input{{"type", "text"}, {"text", kFirstMessage}};
  auto turn = run(send_app_server_request(
      session, "turn/start",
      boost::json::object{{"threadId", thread_id}, {"input", boost::json::array{input}}},
      TurnStartRouteContext{"mine", "upstream", "fake-model", {}}));
  ASSERT_TRUE(turn) << turn.error();
  ASSERT_TRUE(eventually([&] { return !server.requests().empty(); }));

  // The program restarts: no session is left, the list comes from a lookup
  // session on the agent's default provider.
  close_every_session();
  auto listed = run(list_threads(local_.threads, "w1", std::nullopt, std::nullopt));
  ASSERT_TRUE(listed) << listed.error();
  const boost::json::object* found = nullptr;
  for (const auto& entry : listed->at("result").at("data").as_array()) {
    if (entry.at("id").as_string() == thread_id) found = &entry.as_object();
  }
  ASSERT_NE(found, nullptr) << boost::json::serialize(*listed);
  EXPECT_EQ(found->at("preview").as_string(), kFirstMessage) << boost::json::serialize(*found);
  EXPECT_EQ(found->at("modelProvider").as_string(), "mine");
}

}  // namespace
}  // namespace zazava::agent::testing
