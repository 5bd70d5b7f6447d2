#pragma once

// A status-card plug-in's stored state (the values of `plugins` in the
// document status_card_plugin_store), owned by the status-card subsystem.

#include <cstdint>
#include <map>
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

struct StatusCardPluginLayoutEntry {
  std::string kind;
  std::string id;
  bool enabled = false;

  bool operator==(const StatusCardPluginLayoutEntry&) const = default;
};

// The document status_card_plugin_store.
struct StatusCardPluginStore {
  std::vector<StatusCardPluginLayoutEntry> layout;
  std::map<std::string, StatusCardPluginState> plugins;  // by plug-in id, byte order

  bool operator==(const StatusCardPluginStore&) const = default;
};

// One card instance's last rendered state (an element of the document
// status_card_runtime_snapshots).
struct StatusCardRuntimeSnapshot {
  std::string key;
  std::string plugin_id;
  std::string scope;
  std::optional<std::string> owner_id;
  std::optional<std::uint64_t> owner_expires_at;
  std::optional<boost::json::value> document;
  std::optional<boost::json::value> skeleton_document;
  std::optional<std::string> notice;
  std::optional<std::string> last_error;
  bool pending = false;
  std::optional<std::uint64_t> refresh_interval_sec;
  std::optional<std::uint64_t> last_success_at;
  std::optional<std::uint64_t> next_refresh_at;
  std::uint64_t updated_at = 0;

  bool operator==(const StatusCardRuntimeSnapshot&) const = default;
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

template <>
struct zazava::json::RecordTraits<zazava::app_state::StatusCardPluginLayoutEntry> {
  using R = zazava::app_state::StatusCardPluginLayoutEntry;
  static constexpr std::string_view name = "StatusCardPluginLayoutEntry";
  static constexpr auto fields =
      std::tuple{field("kind", &R::kind).required(), field("id", &R::id).required(),
                 field("enabled", &R::enabled).required()};
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::StatusCardPluginStore> {
  using R = zazava::app_state::StatusCardPluginStore;
  static constexpr std::string_view name = "StatusCardPluginStore";
  static constexpr auto fields =
      std::tuple{field("layout", &R::layout), field("plugins", &R::plugins)};
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::StatusCardRuntimeSnapshot> {
  using R = zazava::app_state::StatusCardRuntimeSnapshot;
  using Value = std::optional<boost::json::value>;
  static constexpr std::string_view name = "StatusCardRuntimeSnapshot";
  static constexpr auto fields = std::tuple{
      field("key", &R::key),
      field("pluginId", &R::plugin_id),
      field("scope", &R::scope),
      field("ownerId", &R::owner_id),
      field("ownerExpiresAt", &R::owner_expires_at),
      field<zazava::app_state::SortedJsonValue<Value>>("document", &R::document),
      field<zazava::app_state::SortedJsonValue<Value>>("skeletonDocument", &R::skeleton_document),
      field("notice", &R::notice),
      field("lastError", &R::last_error),
      field("pending", &R::pending),
      field("refreshIntervalSec", &R::refresh_interval_sec),
      field("lastSuccessAt", &R::last_success_at),
      field("nextRefreshAt", &R::next_refresh_at),
      field("updatedAt", &R::updated_at),
  };
};
