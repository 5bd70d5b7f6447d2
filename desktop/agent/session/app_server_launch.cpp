#include "desktop/agent/session/app_server_launch.h"

#include <fmt/format.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/json/object.hpp>

#include "common/log/log.h"
#include "common/process/environment.h"
#include "common/process/owner_watchdog.h"
#include "common/process/runtime_job.h"
#include "common/text/unicode_text.h"
#include "desktop/agent/runtime/access_settings.h"
#include "desktop/agent/runtime/provider_config_overrides.h"
#include "desktop/agent/runtime/session_profile_rules.h"
#include "desktop/codex_setup/codex_locator.h"
#include "desktop/codex_setup/codex_probe.h"

namespace zazava::agent {
namespace {

using namespace boost::asio::experimental::awaitable_operators;

auto lifecycle_log() {
  return log::logger("zazava_lib::app_server");
}

}  // namespace

// Both come from the codex set-up code, so that every local `codex` child
// sees the same search folders in its PATH.
process::SpawnOptions resolve_codex_command(const std::optional<std::string>& codex_bin) {
  const auto env = codex_setup::CodexEnvironment::from_process();
  auto options =
      codex_setup::codex_spawn_options(codex_setup::resolve_codex_command(codex_bin, env), env, {});
  options.stderr_ = process::Stdio::null();
  return options;
}

asio::awaitable<std::expected<std::optional<std::string>, std::string>> probe_codex_version(
    std::optional<std::string> codex_bin) {
  const auto env = codex_setup::CodexEnvironment::from_process();
  co_return co_await codex_setup::probe_codex_version(codex_bin, env);
}

asio::awaitable<std::expected<SessionPtr, std::string>> spawn_app_server_session(
    LaunchInputs inputs) {
  auto executor = co_await asio::this_coro::executor;
  std::optional<std::string> program = inputs.default_codex_bin;
  if (inputs.workspace.codex_bin && !text::trim_white_space(*inputs.workspace.codex_bin).empty()) {
    program = inputs.workspace.codex_bin;
  }
  auto version = co_await probe_codex_version(program);
  if (!version) co_return std::unexpected(version.error());
  const bool paginated = supports_paginated_thread_history(*version);

  auto options = resolve_codex_command(program);
  options.working_dir = inputs.workspace.path;
  options.args = inputs.profile.config_args;
  // The supplier tokens of the launch environment are for the agent alone.
  hide_launch_env_from_agent_tools(options.args, inputs.env);
  options.args.emplace_back("app-server");
  // The command's environment carries the codex search path in PATH.
  process::Environment env = options.env.value_or(process::current_environment());
  for (const auto& [name, value] : inputs.env)
    env[name] = value;
  process::set_owner_process_env(env);
  options.env = std::move(env);
  options.stdin_ = process::Stdio::pipe();
  options.stdout_ = process::Stdio::pipe();
  options.stderr_ = process::Stdio::pipe();
  process::place_in_runtime_job(options);

  auto child = process::spawn_process(executor, options);
  if (!child) co_return std::unexpected(child.error());
  const std::string& workspace_id = inputs.workspace.id;
  const std::string profile_id = inputs.profile.id;
  if (child->pid() > 0) {
    lifecycle_log()->info(
        "[zazava lifecycle] spawned codex app-server pid={} workspace_id={} profile_id={}",
        child->pid(), workspace_id, profile_id);
  }
  if (auto assigned = process::assign_process_to_runtime_job(*child, "codex app-server");
      !assigned) {
    lifecycle_log()->warn("[zazava lifecycle] {}", assigned.error());
  }
  if (!child->stdin_pipe()) co_return std::unexpected(std::string("missing stdin"));
  if (!child->stdout_pipe()) co_return std::unexpected(std::string("missing stdout"));
  if (!child->stderr_pipe()) co_return std::unexpected(std::string("missing stderr"));

  auto session =
      std::make_shared<WorkspaceSession>(executor, SessionTransport::attached, inputs.workspace,
                                         profile_id, inputs.runtime_fingerprint);
  session->paginated_history.store(paginated);
  session->profile = inputs.profile;
  session->client_version = inputs.client_version;
  session->default_codex_bin = inputs.default_codex_bin;
  session->launch_env = inputs.env;
  session->stdin_pipe = std::move(*child->stdin_pipe());
  child->stdin_pipe().reset();
  asio::posix::stream_descriptor stdout_pipe = std::move(*child->stdout_pipe());
  asio::posix::stream_descriptor stderr_pipe = std::move(*child->stderr_pipe());
  child->stdout_pipe().reset();
  child->stderr_pipe().reset();
  session->child = std::move(*child);
  session->transport_open.store(true);
  const std::string session_key = session->session_key();

  asio::co_spawn(executor,
                 read_app_server_stdout(inputs.sink, workspace_id, profile_id, session_key,
                                        std::move(stdout_pipe), session),
                 asio::detached);
  asio::co_spawn(executor,
                 read_app_server_stderr(inputs.sink, workspace_id, profile_id, session_key,
                                        std::move(stderr_pipe)),
                 asio::detached);

  boost::json::object client_info;
  client_info["name"] = "Zazava";
  client_info["title"] = "Zazava";
  client_info["version"] = inputs.client_version;
  boost::json::object capabilities;
  capabilities["experimentalApi"] = true;
  boost::json::object params;
  params["clientInfo"] = std::move(client_info);
  params["capabilities"] = std::move(capabilities);
  auto initialized = co_await send_session_request(session, "initialize", std::move(params));
  if (!initialized) {
    // Closing ends stdin and waits (bounded) for the child to exit.
    (void)co_await close_app_server_session(session);
    if (initialized.error().find("timed out") != std::string::npos) {
      co_return std::unexpected(std::string("Codex app-server did not respond to initialize."));
    }
    co_return std::unexpected(initialized.error());
  }
  if (auto sent = co_await send_app_server_notification(session, "initialized", std::nullopt);
      !sent) {
    co_return std::unexpected(sent.error());
  }
  if (inputs.sink) {
    boost::json::object connected_params;
    connected_params["workspaceId"] = workspace_id;
    connected_params["profileId"] = profile_id;
    boost::json::object message;
    message["method"] = "zazava/workspace/connected";
    message["params"] = std::move(connected_params);
    inputs.sink(AppServerEvent{workspace_id, profile_id, session_key, {}, {}, std::move(message)});
  }
  co_return session;
}

}  // namespace zazava::agent
