#pragma once

// A status-card plug-in's stored state (the values of `plugins` in the
// document status_card_plugin_store), owned by the status-card subsystem.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <boost/json/value.hpp>

#include "common/json/record.h"
#include "desktop/app_state_db/sorted_json_value.h"

namespace zazava::app_state {

struct StatusCardPluginPermissionGrant {
  std::vector<std::string> network_domains;
  std::optional<std::string> manifest_version;

  bool operator==(const StatusCardPluginPermissionGrant&) const = default;
};

struct StatusCardPluginState {
  bool enabled = false;
  std::optional<std::uint64_t> refresh_sec;
  boost::json::value config;
  std::optional<StatusCardPluginPermissionGrant> granted_permissions;

  bool operator==(const StatusCardPluginState&) const = default;
};

}  // namespace zazava::app_state

template <>
struct zazava::json::RecordTraits<zazava::app_state::StatusCardPluginPermissionGrant> {
  using R = zazava::app_state::StatusCardPluginPermissionGrant;
  static constexpr std::string_view name = "StatusCardPluginPermissionGrant";
  static constexpr auto fields = std::tuple{field("networkDomains", &R::network_domains),
                                            field("manifestVersion", &R::manifest_version)};
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::StatusCardPluginState> {
  using R = zazava::app_state::StatusCardPluginState;
  static constexpr std::string_view name = "StatusCardPluginState";
  static constexpr auto fields = std::tuple{
      field("enabled", &R::enabled),
      field("refreshSec", &R::refresh_sec),
      field<zazava::app_state::SortedJsonValue<boost::json::value>>("config", &R::config),
      field("grantedPermissions", &R::granted_permissions),
  };
};
