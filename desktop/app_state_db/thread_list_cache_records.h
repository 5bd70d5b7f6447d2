#pragma once

// The per-workspace cache of thread lists (document thread_list_cache),
// owned by the workspaces subsystem; its JSON form is fixed here.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "common/json/record.h"

namespace zazava::app_state {

struct ThreadListCacheThread {
  std::string id;
  std::string preview;
  std::optional<std::uint32_t> message_count;
  std::optional<std::uint32_t> user_message_count;
  std::optional<std::string> last_message_preview;
  std::optional<std::string> last_message_role;
  std::uint64_t created_at = 0;
  std::uint64_t updated_at = 0;
  std::string cwd;
  std::optional<std::string> path;
  std::optional<std::string> name;
  std::string status_type;
  std::optional<std::string> model_provider;
  std::optional<std::string> preferred_profile_id;
  std::optional<std::string> provider_id;
  std::optional<std::string> supplier_id;
  std::optional<std::string> model_id;
  std::optional<std::string> service_tier;
  std::optional<std::string> real_provider_override;
  std::optional<std::string> forked_from_id;
  bool fork_metadata_loaded = false;
  bool imported = false;

  bool operator==(const ThreadListCacheThread&) const = default;
};

struct ThreadListCacheEntry {
  std::string workspace_id;
  std::uint64_t updated_at = 0;
  std::vector<ThreadListCacheThread> threads;

  bool operator==(const ThreadListCacheEntry&) const = default;
};

struct ThreadListCacheStore {
  std::vector<ThreadListCacheEntry> entries;

  bool operator==(const ThreadListCacheStore&) const = default;
};

// The whole document as compact JSON text (the cache commands answer with it).
std::string thread_list_cache_store_to_json(const ThreadListCacheStore& store);

}  // namespace zazava::app_state

template <>
struct zazava::json::RecordTraits<zazava::app_state::ThreadListCacheThread> {
  using R = zazava::app_state::ThreadListCacheThread;
  static constexpr std::string_view name = "ThreadListCacheThread";
  static constexpr bool positional_form = false;
  static constexpr auto fields = std::tuple{
      field("id", &R::id).required(),
      field("preview", &R::preview).required(),
      field("messageCount", &R::message_count),
      field("userMessageCount", &R::user_message_count),
      field("lastMessagePreview", &R::last_message_preview),
      field("lastMessageRole", &R::last_message_role),
      field("createdAt", &R::created_at).required(),
      field("updatedAt", &R::updated_at).required(),
      field("cwd", &R::cwd).required(),
      field("path", &R::path),
      field("name", &R::name),
      field("statusType", &R::status_type).required(),
      field("modelProvider", &R::model_provider),
      field("preferredProfileId", &R::preferred_profile_id),
      field("providerId", &R::provider_id),
      field("supplierId", &R::supplier_id),
      field("modelId", &R::model_id),
      field("serviceTier", &R::service_tier),
      field("realProviderOverride", &R::real_provider_override),
      field("forkedFromId", &R::forked_from_id),
      field("forkMetadataLoaded", &R::fork_metadata_loaded),
      field("imported", &R::imported),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::ThreadListCacheEntry> {
  using R = zazava::app_state::ThreadListCacheEntry;
  static constexpr std::string_view name = "ThreadListCacheEntry";
  static constexpr auto fields =
      std::tuple{field("workspaceId", &R::workspace_id).required(),
                 field("updatedAt", &R::updated_at).required(), field("threads", &R::threads)};
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::ThreadListCacheStore> {
  using R = zazava::app_state::ThreadListCacheStore;
  static constexpr std::string_view name = "ThreadListCacheStore";
  static constexpr auto fields = std::tuple{field("entries", &R::entries)};
};
