// What the codex install ends, as this program has it: live workspace
// sessions (none here) and the detached broker, found through its info file
// and asked to shut down only when it answers.

#include "desktop/app/app_codex_users.h"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <boost/json.hpp>
#include <fstream>

#include "desktop/agent/session/broker_client.h"
#include "desktop/app/app_state_construction.h"
#include "desktop/sqlite/tests/temp_folder.h"

namespace zazava::app {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Runs `task` to its end; the loop stops then, even with the fake broker
// still accepting.
template <class T>
T run(asio::io_context& io, asio::awaitable<T> task) {
  std::optional<T> result;
  asio::co_spawn(io, std::move(task), [&](std::exception_ptr error, T value) {
    if (error) std::rethrow_exception(error);
    result = std::move(value);
    io.stop();
  });
  io.restart();
  io.run();
  return std::move(*result);
}

// Answers every request line with {"ok":true} (a ping with the proof that
// it holds the token "t") and records its kind.
asio::awaitable<void> answer_ok(tcp::acceptor& acceptor, std::vector<std::string>& kinds) {
  while (true) {
    auto socket = co_await acceptor.async_accept(asio::use_awaitable);
    asio::streambuf buffer;
    co_await asio::async_read_until(socket, buffer, '\n', asio::use_awaitable);
    std::string line(asio::buffers_begin(buffer.data()), asio::buffers_end(buffer.data()));
    const auto request = boost::json::parse(line).as_object();
    kinds.emplace_back(request.at("kind").as_string());
    std::string answer = "{\"ok\":true}\n";
    if (const auto* challenge = request.if_contains("challenge")) {
      const auto proof = agent::broker_token_proof("t", agent::kBrokerProofRole,
                                                   std::string(challenge->as_string()));
      answer = R"({"ok":true,"data":{"pong":true,"proof":")" + proof + "\"}}\n";
    }
    co_await asio::async_write(socket, asio::buffer(answer), asio::use_awaitable);
  }
}

TEST(AppCodexUsersTest, EndsTheBrokerThatAnswersAndNothingElse) {
  zazava::testing::TempFolder folder;
  auto state = new_app_state({folder.path() / "data", std::nullopt, {}});
  ASSERT_TRUE(state) << state.error();
  AppCodexUsers users(*state);
  asio::io_context io;
  EXPECT_TRUE(run(io, users.take_workspace_sessions()).empty());
  EXPECT_FALSE(run(io, users.take_murrel_session()));
  // No info file: no broker.
  EXPECT_FALSE(run(io, users.find_answering_broker()));

  tcp::acceptor acceptor(io, {asio::ip::address_v4::loopback(), 0});
  std::vector<std::string> kinds;
  asio::co_spawn(io, answer_ok(acceptor, kinds), asio::detached);
  std::ofstream((*state)->data_dir / agent::kBrokerInfoFileName) << boost::json::serialize(
      boost::json::object{{"protocolVersion", agent::kBrokerProtocolVersion},
                          {"port", acceptor.local_endpoint().port()},
                          {"token", "t"},
                          {"pid", 77},
                          {"startedAtMs", 1}});
  auto broker = run(io, users.find_answering_broker());
  ASSERT_TRUE(broker);
  EXPECT_EQ(broker->pid, 77u);
  EXPECT_TRUE(run(io, broker->shutdown()));
  EXPECT_EQ(kinds, (std::vector<std::string>{"ping", "shutdown"}));
}

}  // namespace
}  // namespace zazava::app
