#pragma once
// Starting a new agent thread in a registered workspace (the command
// start_thread and the phones' thread.create): the runtime, access mode and
// remote environments of the thread, "thread/start" with the history mode
// the session's agent supports, and the new thread remembered (route, tier,
// access mode, attachments, Symphony root, index row and membership).

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

#include "desktop/agent/threads/thread_app_state.h"

namespace zazava::agent {

struct ThreadStartRequest {
  std::string workspace_id;
  RouteRequest route;
  std::optional<std::string> access_mode;
  std::optional<std::string> model_id;
  // Given (an empty list too): exactly these remote environments.
  std::optional<std::vector<std::string>> environment_profile_ids;
};

// The agent's answer to the last "thread/start", with the effective runtime
// written into `result` and `result.thread` enriched.
boost::asio::awaitable<std::expected<boost::json::value, std::string>> start_codex_thread(
    ThreadAppState& state, ThreadStartRequest request);

// The program's own tools offered to the agent in every thread. The terminal
// tools live with the terminal services, which are not part of this program
// yet: the catalogue is empty until they are.
boost::json::array terminal_tool_specs();

}  // namespace zazava::agent
