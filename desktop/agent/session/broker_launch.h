#pragma once
// Bringing a detached session to life: making sure a workspace session
// broker of this protocol answers (starting one from the program's own
// executable when none does), opening the session in it, and the desktop's
// record of the session with its event stream running.

#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "desktop/agent/session/app_server_io.h"
#include "desktop/agent/session/broker_client.h"

namespace zazava::agent {

// How the started broker waits to be found.
inline constexpr int kBrokerStartAttempts = 40;
inline constexpr std::chrono::milliseconds kBrokerStartPoll{150};
// The broker takes its token from this variable, never from its command line.
inline constexpr const char* kBrokerTokenVariable = "ZAZAVA_SESSION_BROKER_TOKEN";
inline constexpr std::string_view kWorkspaceSessionBrokerArgument = "__workspace_session_broker";

struct BrokerLaunchSettings {
  // The folder of the info file; required (never the working directory).
  std::filesystem::path app_data_dir;
  // The program started as the broker; empty: this process's own executable.
  std::filesystem::path broker_program;
};

// The info of an answering broker of this protocol that proved it holds its
// token: the one the info file names, else a new one started for it.
asio::awaitable<std::expected<BrokerInfo, std::string>> ensure_broker_running(
    const BrokerLaunchSettings& launch);

struct DetachedSessionSinks {
  EventSink events;
  std::function<void(const ThreadTelemetryUpdatedEvent&)> telemetry;
};

// Opens `broker_session_key` in the broker and returns the desktop's record
// of it with its stream started. The caller registers it.
asio::awaitable<std::expected<SessionPtr, std::string>> ensure_workspace_session_broker(
    const BrokerLaunchSettings& launch, DetachedSessionSinks sinks, std::string broker_session_key,
    DetachedOpenParameters open);

}  // namespace zazava::agent
