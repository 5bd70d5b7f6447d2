#include "desktop/agent/threads/thread_lookup.h"

#include <algorithm>
#include <filesystem>

#include "common/text/unicode_text.h"
#include "desktop/agent/runtime/session_profile_rules.h"
#include "desktop/agent/runtime/thread_list_params.h"
#include "desktop/agent/session/app_server_io.h"
#include "desktop/agent/session/app_server_launch.h"

namespace zazava::agent {
namespace {

std::string lookup_folder(const ThreadAppState& state) {
  std::filesystem::path folder = state.data_dir;
  if (folder.empty()) {
    std::error_code error;
    folder = std::filesystem::current_path(error);
    if (error) folder = ".";
  }
  return text::to_valid_utf8(folder.native());
}

}  // namespace

boost::asio::awaitable<std::expected<LookupSession, std::string>> open_thread_lookup_session(
    ThreadAppState& state) {
  const auto profile = default_codex_profile();
  for (auto& [key, session] : state.sessions.registry().snapshot()) {
    if (session->profile_id() == profile.id) co_return LookupSession{session, false};
  }
  app_state::WorkspaceEntry workspace;
  workspace.id = "lookup::" + profile.id;
  workspace.name = std::string(kLookupWorkspaceName);
  workspace.path = lookup_folder(state);
  // The lookup's own messages are of no window's concern: the sink drops them.
  LaunchInputs inputs{{},      std::move(workspace),    state.client_version,
                      profile, "thread-lookup:builtin", state.settings.current().codex_bin,
                      {}};
  auto started = co_await spawn_app_server_session(std::move(inputs));
  if (!started) co_return std::unexpected(started.error());
  co_return LookupSession{*started, true};
}

boost::asio::awaitable<void> release_lookup_session(LookupSession lookup) {
  if (lookup.opened && lookup.session) co_await close_app_server_session(lookup.session);
}

boost::asio::awaitable<ReplyOutcome> request_thread_list_page(SessionPtr session,
                                                              std::optional<std::string> cursor,
                                                              std::optional<std::uint32_t> limit,
                                                              std::optional<std::string> cwd) {
  boost::json::object params;
  params["cursor"] = cursor ? boost::json::value(*cursor) : boost::json::value(nullptr);
  const std::uint32_t page =
      limit ? std::clamp<std::uint32_t>(*limit, 1, kThreadListPageLimit) : kThreadListPageLimit;
  params["limit"] = page;
  params["sortKey"] = "updated_at";
  if (cwd) params["cwd"] = *cwd;
  ask_every_model_provider(params);
  co_return co_await send_app_server_request(std::move(session), "thread/list", std::move(params));
}

boost::asio::awaitable<ReplyOutcome> read_thread_without_turns(ThreadAppState& state,
                                                               std::string thread_id) {
  auto lookup = co_await open_thread_lookup_session(state);
  if (!lookup) co_return std::unexpected(lookup.error());
  boost::json::object params{{"threadId", thread_id}, {"includeTurns", false}};
  auto answer = co_await send_app_server_request(lookup->session, "thread/read", std::move(params));
  co_await release_lookup_session(std::move(*lookup));
  co_return answer;
}

}  // namespace zazava::agent
