#pragma once

// What the install or update of the `codex` program ends before an installer
// replaces it, as this program has them: every live workspace session and
// the detached workspace session broker. The IM bridge has no runtime yet, so
// there is nothing of it to stop.

#include <memory>

#include "desktop/codex_setup/codex_users.h"

namespace zazava::app {

struct AppState;

class AppCodexUsers final : public codex_setup::CodexUsers {
 public:
  explicit AppCodexUsers(std::shared_ptr<AppState> state) : state_(std::move(state)) {}

  boost::asio::awaitable<void> stop_murrel_runtime() override;
  boost::asio::awaitable<std::optional<codex_setup::TakenCodexSession>> take_murrel_session()
      override;
  boost::asio::awaitable<std::vector<codex_setup::TakenCodexSession>> take_workspace_sessions()
      override;
  boost::asio::awaitable<std::optional<codex_setup::AnsweringBroker>> find_answering_broker()
      override;

 private:
  std::shared_ptr<AppState> state_;
};

}  // namespace zazava::app
