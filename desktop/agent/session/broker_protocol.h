#pragma once
// The workspace session broker's wire format: one JSON object per line, one
// request and one reply per connection (a subscription's connection carries
// stream events instead of a reply), and the broker's info file.
//
// Beside the fields every client sends, two members are this program's own:
// a ping may carry `challenge` (then its `token` is a proof of the token,
// and the reply proves the broker holds it too), and an open may carry
// `launch_env` (the supplier's token for the session's agent).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include <boost/json/value.hpp>

#include "common/json/record.h"
#include "common/json/union.h"
#include "desktop/agent/telemetry/turn_start_route.h"
#include "desktop/agent/telemetry/turn_telemetry_store.h"
#include "desktop/app_state_db/answer_records.h"
#include "desktop/bridge/app_server_event.h"
#include "desktop/settings/provider_profile.h"

namespace zazava::agent {

inline constexpr std::uint32_t kBrokerProtocolVersion = 5;
inline constexpr std::string_view kBrokerInfoFileName = "workspace-session-broker.json";

// --- requests ------------------------------------------------------------

struct BrokerPingRequest {
  std::string token;
  std::optional<std::string> challenge;
};
struct BrokerOpenRequest {
  std::string token;
  std::string session_key;
  app_state::WorkspaceEntry entry;
  std::optional<std::string> default_codex_bin;
  std::string client_version;
  settings::ProviderProfile profile;
  std::string runtime_fingerprint;
  // Only variables named by provider_token_env_name are accepted.
  std::map<std::string, std::string> launch_env;
};
struct BrokerForwardRequest {
  std::string token;
  std::string session_key;
  std::string method;
  boost::json::value params;
  std::optional<TurnStartRouteContext> turn_start_context;
};
struct BrokerNotificationRequest {
  std::string token;
  std::string session_key;
  std::string method;
  std::optional<boost::json::value> params;
};
struct BrokerResponseRequest {
  std::string token;
  std::string session_key;
  boost::json::value id;
  boost::json::value result;
  // The thread the answered request belongs to, when the caller knows it:
  // the broker then answers only a request pending for that thread.
  std::optional<std::string> thread_id;
};
struct BrokerSubscribeRequest {
  std::string token;
  std::string session_key;
};
struct BrokerCloseRequest {
  std::string token;
  std::string session_key;
};
struct BrokerReapOrphansRequest {
  std::string token;
  std::vector<std::string> keep_session_keys;
};
struct BrokerShutdownRequest {
  std::string token;
};
struct BrokerListSessionsRequest {
  std::string token;
};

struct WorkspaceBrokerRequest
    : std::variant<BrokerPingRequest, BrokerOpenRequest, BrokerForwardRequest,
                   BrokerNotificationRequest, BrokerResponseRequest, BrokerSubscribeRequest,
                   BrokerCloseRequest, BrokerReapOrphansRequest, BrokerShutdownRequest,
                   BrokerListSessionsRequest> {
  using variant::variant;
};

// The `kind` of a request ("ping", "open", ...).
std::string_view broker_request_kind(const WorkspaceBrokerRequest& request);
// The `token` every request carries.
const std::string& broker_request_token(const WorkspaceBrokerRequest& request);

// --- replies, stream events, records --------------------------------------

struct WorkspaceBrokerResponse {
  bool ok = false;
  std::optional<boost::json::value> data;
  std::optional<std::string> error;

  static WorkspaceBrokerResponse success(std::optional<boost::json::value> data = std::nullopt) {
    return {true, std::move(data), std::nullopt};
  }
  static WorkspaceBrokerResponse failure(std::string error) {
    return {false, std::nullopt, std::move(error)};
  }
};

struct BrokerOpenResult {
  std::string session_key;
  bool safe_paginated_thread_history_creation = false;
};

// One broker session as "listSessions" reports it.
struct DetachedWorkspaceSessionSnapshot {
  std::string session_key;
  std::string workspace_id;
  std::string workspace_name;
  std::string workspace_path;
  std::string profile_id;
  std::optional<std::uint32_t> child_pid;
  bool child_alive = false;
  std::optional<std::uint64_t> created_at_ms;
  std::optional<std::uint64_t> last_activity_at_ms;
};

// Newest first by createdAtMs (absent counts as 0), then by key bytes.
void sort_session_snapshots(std::vector<DetachedWorkspaceSessionSnapshot>& snapshots);

struct BrokerAppEvent {
  bridge::AppServerEvent payload;
};
struct BrokerTelemetryUpdated {
  ThreadTelemetryUpdatedEvent payload;
};
struct WorkspaceBrokerStreamEvent : std::variant<BrokerAppEvent, BrokerTelemetryUpdated> {
  using variant::variant;
};

// The broker's info file, `workspace-session-broker.json`.
struct BrokerInfo {
  std::uint32_t protocol_version = 0;
  std::uint16_t port = 0;
  std::string token;
  std::uint32_t pid = 0;
  std::uint64_t started_at_ms = 0;
};

// Pretty-printed (two spaces), without a line feed at the end.
std::string broker_info_text(const BrokerInfo& info);

// --- proof of the token -----------------------------------------------------

// Hex HMAC-SHA256 of "<role>:<challenge>" keyed with the token. The client
// sends role "client" as a challenged ping's token; the broker answers with
// role "broker" as `proof`: neither side shows the token itself.
std::string broker_token_proof(std::string_view token, std::string_view role,
                               std::string_view challenge);
inline constexpr std::string_view kClientProofRole = "zazava-broker-client";
inline constexpr std::string_view kBrokerProofRole = "zazava-broker";

// A fresh random challenge (32 hex digits).
std::string new_broker_challenge();

// Equal texts, compared without an early exit on the first difference.
bool constant_time_equals(std::string_view a, std::string_view b);

}  // namespace zazava::agent

template <>
struct zazava::json::RecordTraits<zazava::agent::BrokerPingRequest> {
  using R = zazava::agent::BrokerPingRequest;
  static constexpr std::string_view name = "Ping";
  static constexpr auto fields = std::tuple{field("token", &R::token).required(),
                                            field("challenge", &R::challenge).skip_if_absent()};
};
template <>
struct zazava::json::RecordTraits<zazava::agent::BrokerOpenRequest> {
  using R = zazava::agent::BrokerOpenRequest;
  static constexpr std::string_view name = "Open";
  static constexpr auto fields =
      std::tuple{field("token", &R::token).required(),
                 field("session_key", &R::session_key).required(),
                 field("entry", &R::entry).required(),
                 field("default_codex_bin", &R::default_codex_bin),
                 field("client_version", &R::client_version).required(),
                 field("profile", &R::profile).required(),
                 field("runtime_fingerprint", &R::runtime_fingerprint).required(),
                 field("launch_env", &R::launch_env).skip_if_empty()};
};
template <>
struct zazava::json::RecordTraits<zazava::agent::BrokerForwardRequest> {
  using R = zazava::agent::BrokerForwardRequest;
  static constexpr std::string_view name = "Request";
  static constexpr auto fields = std::tuple{
      field("token", &R::token).required(), field("session_key", &R::session_key).required(),
      field("method", &R::method).required(), field("params", &R::params).required(),
      field("turn_start_context", &R::turn_start_context)};
};
template <>
struct zazava::json::RecordTraits<zazava::agent::BrokerNotificationRequest> {
  using R = zazava::agent::BrokerNotificationRequest;
  static constexpr std::string_view name = "Notification";
  static constexpr auto fields = std::tuple{
      field("token", &R::token).required(), field("session_key", &R::session_key).required(),
      field("method", &R::method).required(), field("params", &R::params)};
};
template <>
struct zazava::json::RecordTraits<zazava::agent::BrokerResponseRequest> {
  using R = zazava::agent::BrokerResponseRequest;
  static constexpr std::string_view name = "Response";
  static constexpr auto fields = std::tuple{
      field("token", &R::token).required(), field("session_key", &R::session_key).required(),
      field("id", &R::id).required(), field("result", &R::result).required(),
      field("thread_id", &R::thread_id).skip_if_absent()};
};
template <>
struct zazava::json::RecordTraits<zazava::agent::BrokerSubscribeRequest> {
  using R = zazava::agent::BrokerSubscribeRequest;
  static constexpr std::string_view name = "Subscribe";
  static constexpr auto fields = std::tuple{field("token", &R::token).required(),
                                            field("session_key", &R::session_key).required()};
};
template <>
struct zazava::json::RecordTraits<zazava::agent::BrokerCloseRequest> {
  using R = zazava::agent::BrokerCloseRequest;
  static constexpr std::string_view name = "Close";
  static constexpr auto fields = std::tuple{field("token", &R::token).required(),
                                            field("session_key", &R::session_key).required()};
};
template <>
struct zazava::json::RecordTraits<zazava::agent::BrokerReapOrphansRequest> {
  using R = zazava::agent::BrokerReapOrphansRequest;
  static constexpr std::string_view name = "ReapOrphans";
  static constexpr auto fields =
      std::tuple{field("token", &R::token).required(),
                 field("keep_session_keys", &R::keep_session_keys).required()};
};
template <>
struct zazava::json::RecordTraits<zazava::agent::BrokerShutdownRequest> {
  using R = zazava::agent::BrokerShutdownRequest;
  static constexpr std::string_view name = "Shutdown";
  static constexpr auto fields = std::tuple{field("token", &R::token).required()};
};
template <>
struct zazava::json::RecordTraits<zazava::agent::BrokerListSessionsRequest> {
  using R = zazava::agent::BrokerListSessionsRequest;
  static constexpr std::string_view name = "ListSessions";
  static constexpr auto fields = std::tuple{field("token", &R::token).required()};
};

template <>
struct zazava::json::TaggedTraits<zazava::agent::WorkspaceBrokerRequest> {
  static constexpr std::string_view name = "BrokerRequest";
  static constexpr std::string_view tag = "kind";
  static constexpr std::array variants{
      TaggedVariant{"ping", "Ping"},         TaggedVariant{"open", "Open"},
      TaggedVariant{"request", "Request"},   TaggedVariant{"notification", "Notification"},
      TaggedVariant{"response", "Response"}, TaggedVariant{"subscribe", "Subscribe"},
      TaggedVariant{"close", "Close"},       TaggedVariant{"reapOrphans", "ReapOrphans"},
      TaggedVariant{"shutdown", "Shutdown"}, TaggedVariant{"listSessions", "ListSessions"}};
};

template <>
struct zazava::json::RecordTraits<zazava::agent::WorkspaceBrokerResponse> {
  using R = zazava::agent::WorkspaceBrokerResponse;
  static constexpr std::string_view name = "WorkspaceBrokerResponse";
  static constexpr auto fields =
      std::tuple{field("ok", &R::ok).required(), field("data", &R::data).skip_if_absent(),
                 field("error", &R::error).skip_if_absent()};
};

template <>
struct zazava::json::RecordTraits<zazava::agent::BrokerOpenResult> {
  using R = zazava::agent::BrokerOpenResult;
  static constexpr std::string_view name = "BrokerOpenResult";
  static constexpr auto fields = std::tuple{
      field("sessionKey", &R::session_key).required(),
      field("safePaginatedThreadHistoryCreation", &R::safe_paginated_thread_history_creation)
          .required()};
};

template <>
struct zazava::json::RecordTraits<zazava::agent::DetachedWorkspaceSessionSnapshot> {
  using R = zazava::agent::DetachedWorkspaceSessionSnapshot;
  static constexpr std::string_view name = "DetachedWorkspaceSessionSnapshot";
  static constexpr auto fields = std::tuple{field("sessionKey", &R::session_key).required(),
                                            field("workspaceId", &R::workspace_id).required(),
                                            field("workspaceName", &R::workspace_name).required(),
                                            field("workspacePath", &R::workspace_path).required(),
                                            field("profileId", &R::profile_id).required(),
                                            field("childPid", &R::child_pid),
                                            field("childAlive", &R::child_alive).required(),
                                            field("createdAtMs", &R::created_at_ms),
                                            field("lastActivityAtMs", &R::last_activity_at_ms)};
};

template <>
struct zazava::json::RecordTraits<zazava::agent::BrokerAppEvent> {
  using R = zazava::agent::BrokerAppEvent;
  static constexpr std::string_view name = "AppEvent";
  static constexpr auto fields = std::tuple{field("payload", &R::payload).required()};
};
template <>
struct zazava::json::RecordTraits<zazava::agent::BrokerTelemetryUpdated> {
  using R = zazava::agent::BrokerTelemetryUpdated;
  static constexpr std::string_view name = "TelemetryUpdated";
  static constexpr auto fields = std::tuple{field("payload", &R::payload).required()};
};
template <>
struct zazava::json::TaggedTraits<zazava::agent::WorkspaceBrokerStreamEvent> {
  static constexpr std::string_view name = "WorkspaceBrokerStreamEvent";
  static constexpr std::string_view tag = "kind";
  static constexpr std::array variants{TaggedVariant{"appEvent", "AppEvent"},
                                       TaggedVariant{"telemetryUpdated", "TelemetryUpdated"}};
};

template <>
struct zazava::json::RecordTraits<zazava::agent::BrokerInfo> {
  using R = zazava::agent::BrokerInfo;
  static constexpr std::string_view name = "DetachedWorkspaceSessionBrokerInfo";
  static constexpr auto fields =
      std::tuple{field("protocolVersion", &R::protocol_version), field("port", &R::port).required(),
                 field("token", &R::token).required(), field("pid", &R::pid).required(),
                 field("startedAtMs", &R::started_at_ms).required()};
};
