// A stand-in for the desktop's agent-session layer, for the detached-session
// restart test: it connects a detached session through the real workspace
// session broker (started from the zazava executable when none answers) and
//   start  APP_DATA WORKSPACE BASE_URL            starts a thread, completes a
//          turn, prints {"threadId","childPid","brokerPid"} and waits to be killed;
//   resume APP_DATA WORKSPACE BASE_URL THREAD_ID  re-attaches, reads the thread,
//          completes a turn and prints {"turnsBefore","status","text","childPid"}.
// The model's token comes from $E2E_MODEL_TOKEN, the broker program from
// $ZAZAVA_BINARY.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/json/serialize.hpp>

#include "common/log/log.h"
#include "desktop/agent/session/broker_client.h"
#include "desktop/agent/session/tests/session_test_support.h"
#include "tests/fakes/codex_fixture.h"

namespace {

int fail(const std::string& what) {
  std::fprintf(stderr, "detached_session_driver: %s\n", what.c_str());
  return 2;
}

}  // namespace

namespace zazava::agent {
namespace {

using namespace boost::asio::experimental::awaitable_operators;

constexpr std::string_view kSessionKey = "detached::tab::e2e";

// Sends one turn and waits for its turn/completed; the completed turn's
// status and the agent's text.
asio::awaitable<std::expected<std::pair<std::string, std::string>, std::string>> run_turn(
    SessionPtr session, std::string thread_id, std::string text) {
  asio::any_io_executor executor = session->executor();
  auto notifications = session->notifications().subscribe(executor);
  boost::json::object input;
  input["type"] = "text";
  input["text"] = text;
  boost::json::array inputs;
  inputs.push_back(std::move(input));
  boost::json::object params;
  params["threadId"] = thread_id;
  params["input"] = std::move(inputs);
  std::optional<TurnStartRouteContext> route =
      TurnStartRouteContext{"fake", "local", "fake-model", std::nullopt};
  std::string method = "turn/start";
  auto started = co_await send_app_server_request(session, std::move(method), std::move(params),
                                                  std::move(route));
  if (!started) co_return std::unexpected(started.error());
  std::string answer;
  asio::steady_timer limit(executor, std::chrono::seconds(90));
  while (true) {
    auto next = co_await (notifications.receive() || limit.async_wait(asio::use_awaitable));
    if (next.index() == 1) co_return std::unexpected(std::string("no turn/completed in time"));
    auto message = std::get<0>(std::move(next));
    if (!message) co_return std::unexpected(std::string("the session's events ended"));
    const auto method = message_method(*message);
    if (method == "item/agentMessage/delta") {
      answer += json_str_field(message->at("params"), "delta");
    } else if (method == "turn/completed") {
      co_return std::pair{std::string(message->at("params").at("turn").at("status").as_string()),
                          answer};
    }
  }
}

asio::awaitable<std::optional<std::uint32_t>> child_pid(SessionPtr session) {
  auto sessions = co_await list_broker_sessions(*session->broker_info);
  if (!sessions) co_return std::nullopt;
  for (const auto& s : *sessions) {
    if (s.session_key == kSessionKey) co_return s.child_pid;
  }
  co_return std::nullopt;
}

}  // namespace
}  // namespace zazava::agent

int main(int argc, char** argv) {
  using namespace zazava::agent;
  using zazava::agent::testing::Runtime;
  if (argc < 5) return fail("usage: start|resume APP_DATA WORKSPACE BASE_URL [THREAD_ID]");
  const std::string mode = argv[1];
  const char* token = std::getenv("E2E_MODEL_TOKEN");
  const char* broker = std::getenv("ZAZAVA_BINARY");
  auto codex = zazava::testing::find_codex_program();
  if (!token || !broker || !codex) return fail("E2E_MODEL_TOKEN, ZAZAVA_BINARY and codex needed");

  auto stores = std::make_shared<testing::TestStores>();
  zazava::app_state::WorkspaceEntry workspace;
  workspace.id = "w1";
  workspace.name = "Workspace";
  workspace.path = argv[3];
  stores->workspaces.push_back(workspace);
  stores->settings.codex_bin = codex->string();
  zazava::app_state::ProviderDefinition provider;
  provider.id = "fake";
  provider.name = "Fake";
  provider.model = "fake-model";
  provider.default_supplier_id = "local";
  stores->routes.providers.push_back(provider);
  zazava::app_state::SupplierDefinition supplier;
  supplier.id = "local";
  supplier.base_url = argv[4];
  supplier.wire_api = "responses";
  supplier.experimental_bearer_token = token;
  stores->routes.suppliers.push_back(supplier);

  // Logs go to a file beside the broker's, stdout carries the report.
  if (const char* state = std::getenv("XDG_STATE_HOME")) {
    zazava::log::LogSettings logging;
    logging.folder = std::filesystem::path(state) / "driver-logs";
    logging.file_stem = "detached-session-driver";
    logging.write_to_stdout = false;
    (void)zazava::log::init_logging(logging);
  }
  Runtime runtime;
  auto services = testing::services_for(stores);
  services.app_data_dir = argv[2];
  services.broker_program = broker;
  testing::EventRoad road(runtime.executor());
  AgentSessions sessions(runtime.executor(), std::move(services), road.pipeline);
  const RouteRequest route{"fake", {}, {}, std::string(kSessionKey)};
  if (auto connected = runtime.run(sessions.connect_workspace_inner("w1", route)); !connected) {
    return fail("connect: " + connected.error());
  }
  auto session = runtime.run(sessions.resolve_session_profile_id("w1", route));
  if (!session) return fail("session: " + session.error());
  if ((*session)->attached()) return fail("the session is not detached");

  boost::json::object report;
  std::string thread_id;
  if (mode == "start") {
    boost::json::object params{
        {"cwd", argv[3]}, {"approvalPolicy", "never"}, {"sandbox", "workspace-write"}};
    auto started = runtime.run(send_session_request(*session, "thread/start", params));
    if (!started || !started->as_object().contains("result")) return fail("thread/start failed");
    thread_id = std::string(started->at("result").at("thread").at("id").as_string());
    report["threadId"] = thread_id;
  } else {
    if (argc < 6) return fail("resume needs THREAD_ID");
    thread_id = argv[5];
    boost::json::object params{{"threadId", thread_id}, {"includeTurns", true}};
    auto read = runtime.run(send_session_request(*session, "thread/read", params));
    if (!read) return fail("thread/read: " + read.error());
    if (!read->as_object().contains("result"))
      return fail("thread/read: " + boost::json::serialize(*read));
    report["turnsBefore"] = read->at("result").at("thread").at("turns").as_array().size();
  }
  auto turn = runtime.run(run_turn(*session, thread_id, mode == "start" ? "first" : "second"));
  if (!turn) return fail("turn: " + turn.error());
  report["status"] = turn->first;
  report["text"] = turn->second;
  if (auto pid = runtime.run(child_pid(*session))) report["childPid"] = *pid;
  report["brokerPid"] = (*session)->broker_info->pid;
  std::printf("%s\n", boost::json::serialize(report).c_str());
  std::fflush(stdout);
  if (mode == "start") {
    // Held open like a running desktop, until killed.
    while (true)
      ::pause();
  }
  return 0;
}
