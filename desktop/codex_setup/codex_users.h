#pragma once

// The users of the `codex` executable that an install or update ends before
// an installer replaces it: the IM bridge and its own agent session, every
// live workspace session, and the detached workspace session broker. The
// agent-session, IM-bridge and broker code provide these; the install run
// only asks for them, in that order, and closes them itself.

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zazava::codex_setup {

using CloseTask = std::function<boost::asio::awaitable<std::expected<void, std::string>>()>;

// A live agent session taken out of its registry; nothing finds it any more.
struct TakenCodexSession {
  std::string workspace_id;
  std::string profile_id;
  CloseTask close;
};

// The broker, once its info file has been read and it answered a ping.
struct AnsweringBroker {
  std::uint32_t pid = 0;
  std::uint16_t port = 0;
  CloseTask shutdown;
};

class CodexUsers {
 public:
  virtual ~CodexUsers() = default;

  // Stops the IM bridge runtime (it stays stopped).
  virtual boost::asio::awaitable<void> stop_murrel_runtime() = 0;
  // Takes the bridge's own agent session out of its slot, when there is one.
  virtual boost::asio::awaitable<std::optional<TakenCodexSession>> take_murrel_session() = 0;
  // Takes every live workspace session out of the session registry.
  virtual boost::asio::awaitable<std::vector<TakenCodexSession>> take_workspace_sessions() = 0;
  // The broker when its info file reads and it answers; none otherwise.
  virtual boost::asio::awaitable<std::optional<AnsweringBroker>> find_answering_broker() = 0;
};

// For a program (or test) without any of those users.
class NoCodexUsers final : public CodexUsers {
 public:
  boost::asio::awaitable<void> stop_murrel_runtime() override { co_return; }
  boost::asio::awaitable<std::optional<TakenCodexSession>> take_murrel_session() override {
    co_return std::nullopt;
  }
  boost::asio::awaitable<std::vector<TakenCodexSession>> take_workspace_sessions() override {
    co_return std::vector<TakenCodexSession>{};
  }
  boost::asio::awaitable<std::optional<AnsweringBroker>> find_answering_broker() override {
    co_return std::nullopt;
  }
};

}  // namespace zazava::codex_setup
