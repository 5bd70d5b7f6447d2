#pragma once

// Runtime status records that the state holds from start-up, before their
// supervisors (mobile gateway, floating island) first run, with the
// fixed values they start from. The supervisors own the records' later
// life; their JSON forms (camelCase, absent values as null) are fixed here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "common/json/record.h"
#include "desktop/app_state_db/account_gateway_store_record.h"

namespace zazava::app {

// The relay through which phones reach the desktop off the local network;
// the same value as the settings default of mobileGatewayRelayEndpoint.
inline constexpr std::string_view kDefaultRelayEndpoint = "wss://relay.zazava.ai";

struct MobileGatewayStatus {
  bool auto_start_enabled = false;
  std::string phase = "stopped";
  std::string protocol = "zazava-mobile/1";
  bool lan_enabled = false;
  std::uint16_t lan_port = 6767;
  std::vector<std::string> direct_endpoints;
  std::string relay_endpoint{kDefaultRelayEndpoint};
  std::string relay_state = "disconnected";
  std::string pairing_scheme = "zazava://pair";
  std::optional<std::string> local_listen;
  std::optional<std::string> home;
  std::optional<std::string> log_path;
  std::optional<std::uint32_t> pid;
  std::optional<std::uint64_t> started_at_ms;
  std::optional<std::string> binary_source;
  std::optional<std::string> last_error;
  std::uint64_t active_client_count = 0;
  std::uint64_t paired_device_count = 0;
  std::optional<std::string> last_device_id;
  std::optional<std::uint64_t> last_client_connected_at;
  std::optional<std::uint64_t> last_client_seen_at;
  std::optional<std::uint64_t> last_client_disconnected_at;

  bool operator==(const MobileGatewayStatus&) const = default;
};

struct IslandLinkStatus {
  std::string phase = "stopped";
  std::string transport = "tcp-ndjson";
  std::optional<std::string> address;
  std::optional<std::string> manifest_path;
  std::uint64_t client_count = 0;
  std::uint64_t seq = 0;
  std::uint64_t snapshot_updated_at = 0;
  std::optional<std::uint64_t> started_at_ms;
  std::optional<std::string> last_error;

  bool operator==(const IslandLinkStatus&) const = default;
};

// The account gateway supervisor's record.
struct AccountGatewaySupervisionState {
  std::string phase = "stopped";
};

MobileGatewayStatus initial_mobile_gateway_status();
IslandLinkStatus initial_island_link_status();
AccountGatewaySupervisionState initial_account_gateway_status();
// The stored defaults with both times set to now.
app_state::CodexAccountGatewayStore default_account_gateway_store();

}  // namespace zazava::app

template <>
struct zazava::json::RecordTraits<zazava::app::MobileGatewayStatus> {
  using R = zazava::app::MobileGatewayStatus;
  static constexpr std::string_view name = "MobileGatewayStatus";
  static constexpr auto fields = std::tuple{
      field("autoStartEnabled", &R::auto_start_enabled),
      field("phase", &R::phase),
      field("protocol", &R::protocol),
      field("lanEnabled", &R::lan_enabled),
      field("lanPort", &R::lan_port),
      field("directEndpoints", &R::direct_endpoints),
      field("relayEndpoint", &R::relay_endpoint),
      field("relayState", &R::relay_state),
      field("pairingScheme", &R::pairing_scheme),
      field("localListen", &R::local_listen),
      field("home", &R::home),
      field("logPath", &R::log_path),
      field("pid", &R::pid),
      field("startedAtMs", &R::started_at_ms),
      field("binarySource", &R::binary_source),
      field("lastError", &R::last_error),
      field("activeClientCount", &R::active_client_count),
      field("pairedDeviceCount", &R::paired_device_count),
      field("lastDeviceId", &R::last_device_id),
      field("lastClientConnectedAt", &R::last_client_connected_at),
      field("lastClientSeenAt", &R::last_client_seen_at),
      field("lastClientDisconnectedAt", &R::last_client_disconnected_at),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::app::IslandLinkStatus> {
  using R = zazava::app::IslandLinkStatus;
  static constexpr std::string_view name = "IslandLinkStatus";
  static constexpr auto fields = std::tuple{
      field("phase", &R::phase),
      field("transport", &R::transport),
      field("address", &R::address),
      field("manifestPath", &R::manifest_path),
      field("clientCount", &R::client_count),
      field("seq", &R::seq),
      field("snapshotUpdatedAt", &R::snapshot_updated_at),
      field("startedAtMs", &R::started_at_ms),
      field("lastError", &R::last_error),
  };
};
