#pragma once
// Starting one `codex app-server` child for a workspace and a launch
// profile: version probe, command, pipes, readers and the handshake.

#include <chrono>
#include <expected>
#include <map>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "common/process/child_process.h"
#include "desktop/agent/session/app_server_event.h"
#include "desktop/agent/session/app_server_io.h"
#include "desktop/app_state_db/answer_records.h"
#include "desktop/app_state_db/provider_records.h"
#include "desktop/settings/provider_profile.h"

namespace zazava::agent {

inline constexpr std::chrono::seconds kVersionProbeTimeout{5};

// The command that runs the configured codex program (absent or blank means
// "codex"), with no argument yet: codex_setup::resolve_codex_command, with
// the codex search folders in the child's PATH.
process::SpawnOptions resolve_codex_command(const std::optional<std::string>& codex_bin);

// Runs the program with "--version": its trimmed output (nothing when it
// printed none), or the error text of a program that is missing, fails or
// does not answer within kVersionProbeTimeout.
asio::awaitable<std::expected<std::optional<std::string>, std::string>> probe_codex_version(
    std::optional<std::string> codex_bin);

struct LaunchInputs {
  EventSink sink;  // empty: events are dropped
  app_state::WorkspaceEntry workspace;
  std::string client_version;
  settings::ProviderProfile profile;
  std::string runtime_fingerprint;
  std::optional<std::string> default_codex_bin;
  // Added to the agent's environment (a supplier's token).
  std::map<std::string, std::string> env;
};

// Starts the child, its two readers and the initialize/initialized
// handshake, then emits "zazava/workspace/connected" through the sink. The
// session is not registered anywhere.
asio::awaitable<std::expected<SessionPtr, std::string>> spawn_app_server_session(
    LaunchInputs inputs);

// Task bodies of the two readers of an attached child.
asio::awaitable<void> read_app_server_stdout(EventSink sink, std::string workspace_id,
                                             std::string profile_id, std::string session_key,
                                             asio::posix::stream_descriptor stdout_pipe,
                                             SessionPtr session);
asio::awaitable<void> read_app_server_stderr(EventSink sink, std::string workspace_id,
                                             std::string profile_id, std::string session_key,
                                             asio::posix::stream_descriptor stderr_pipe);

}  // namespace zazava::agent
