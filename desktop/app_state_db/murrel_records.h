#pragma once

// Records nested in the IM bridge's store (document murrel_store), owned by
// the Murrel runtime; their JSON form is fixed here.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <boost/json/value.hpp>

#include "common/json/record.h"

namespace zazava::app_state {

struct MurrelAccount {
  std::string token;
  std::string base_url;
  std::optional<std::string> user_id;
  std::string saved_at;  // the time as text

  bool operator==(const MurrelAccount&) const = default;
};

struct MurrelThreadTarget {
  std::string workspace_id;
  std::string thread_id;
  std::string profile_id;
  std::optional<std::string> session_profile_id;
  std::optional<std::string> supplier_id;
  std::optional<std::string> real_provider_override;

  bool operator==(const MurrelThreadTarget&) const = default;
};

struct MurrelBindingState {
  std::string mode = "hiddenDefault";
  std::optional<std::string> workspace_id;
  std::optional<std::string> thread_id;
  std::optional<std::string> profile_id;
  std::optional<std::string> session_profile_id;
  std::optional<std::string> supplier_id;
  std::optional<std::string> real_provider_override;

  bool operator==(const MurrelBindingState&) const = default;
};

struct MurrelRuntimeStatus {
  bool running = false;
  bool polling = false;
  bool hidden_route_apply_pending = false;
  std::optional<std::uint64_t> last_sync_at;
  std::optional<std::string> last_error;

  bool operator==(const MurrelRuntimeStatus&) const = default;
};

struct MurrelAccessConfig {
  std::string policy = "pairing";
  std::vector<std::string> allow_from;

  bool operator==(const MurrelAccessConfig&) const = default;
};

// The bridge's whole document (murrel_store). Pending pairings are held as
// their JSON values, by pairing key, until the bridge gives them a record.
struct MurrelStore {
  std::optional<MurrelAccount> account;
  MurrelAccessConfig access;
  std::map<std::string, boost::json::value> pending_pairings;
  std::string cursor;
  std::optional<MurrelThreadTarget> hidden_thread;
  std::optional<MurrelThreadTarget> pending_hidden_thread;
  std::string hidden_thread_access_mode = "full-access";
  MurrelBindingState binding;
  MurrelRuntimeStatus status;

  bool operator==(const MurrelStore&) const = default;
};

// What the bridge starts from when no document can be read.
inline MurrelStore default_murrel_store() {
  return {};
}

}  // namespace zazava::app_state

template <>
struct zazava::json::RecordTraits<zazava::app_state::MurrelAccount> {
  using R = zazava::app_state::MurrelAccount;
  static constexpr std::string_view name = "MurrelAccount";
  static constexpr auto fields =
      std::tuple{field("token", &R::token), field("baseUrl", &R::base_url),
                 field("userId", &R::user_id), field("savedAt", &R::saved_at)};
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::MurrelThreadTarget> {
  using R = zazava::app_state::MurrelThreadTarget;
  static constexpr std::string_view name = "MurrelThreadTarget";
  static constexpr auto fields = std::tuple{
      field("workspaceId", &R::workspace_id),
      field("threadId", &R::thread_id),
      field("profileId", &R::profile_id),
      field("sessionProfileId", &R::session_profile_id),
      field("supplierId", &R::supplier_id),
      field("realProviderOverride", &R::real_provider_override),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::MurrelBindingState> {
  using R = zazava::app_state::MurrelBindingState;
  static constexpr std::string_view name = "MurrelBindingState";
  static constexpr auto fields = std::tuple{
      field("mode", &R::mode),
      field("workspaceId", &R::workspace_id),
      field("threadId", &R::thread_id),
      field("profileId", &R::profile_id),
      field("sessionProfileId", &R::session_profile_id),
      field("supplierId", &R::supplier_id),
      field("realProviderOverride", &R::real_provider_override),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::MurrelRuntimeStatus> {
  using R = zazava::app_state::MurrelRuntimeStatus;
  static constexpr std::string_view name = "MurrelRuntimeStatus";
  static constexpr auto fields = std::tuple{
      field("running", &R::running),
      field("polling", &R::polling),
      field("hiddenRouteApplyPending", &R::hidden_route_apply_pending),
      field("lastSyncAt", &R::last_sync_at),
      field("lastError", &R::last_error),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::MurrelAccessConfig> {
  using R = zazava::app_state::MurrelAccessConfig;
  static constexpr std::string_view name = "MurrelAccessConfig";
  static constexpr auto fields =
      std::tuple{field("policy", &R::policy), field("allowFrom", &R::allow_from)};
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::MurrelStore> {
  using R = zazava::app_state::MurrelStore;
  static constexpr std::string_view name = "MurrelStore";
  static constexpr auto fields = std::tuple{
      field("account", &R::account),
      field("access", &R::access),
      field("pendingPairings", &R::pending_pairings),
      field("cursor", &R::cursor),
      field("hiddenThread", &R::hidden_thread),
      field("pendingHiddenThread", &R::pending_hidden_thread),
      field("hiddenThreadAccessMode", &R::hidden_thread_access_mode),
      field("binding", &R::binding),
      field("status", &R::status),
  };
};
