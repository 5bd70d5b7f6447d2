#pragma once

// Reasoning texts of tool calls, kept per (target id, call id) so that they
// can be replayed to suppliers that need them with the history (DeepSeek's
// thinking mode). At most 4,096 entries, the least recently stored go
// first; mirrored to deepseek-reasoning-cache.json (readable by the user
// alone) after every store.

#include "common/json/record.h"
#include "zelm/server/routes/zazava/adapter/reasoning_replay.h"
#include "zelm/server/routes/zazava/sharded_map.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zelm::target_route {

inline constexpr std::size_t kReasoningCacheLimit = 4096;

struct ReasoningCacheKey {
  std::string target_id;
  std::string call_id;
  bool operator==(const ReasoningCacheKey&) const = default;
};

struct ReasoningCacheKeyHash {
  std::size_t operator()(const ReasoningCacheKey& key) const noexcept {
    const auto a = std::hash<std::string>{}(key.target_id);
    const auto b = std::hash<std::string>{}(key.call_id);
    return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
  }
};

struct ReasoningCacheValue {
  std::string reasoning;
  std::uint64_t updated_seq = 0;
};

struct PersistedReasoningCacheEntry {
  std::string target_id;
  std::string call_id;
  std::string reasoning;
  std::uint64_t updated_seq = 0;
};

struct PersistedReasoningCache {
  std::uint32_t schema_version = 1;
  std::vector<PersistedReasoningCacheEntry> entries;
};

class ReasoningCache {
 public:
  explicit ReasoningCache(std::optional<std::filesystem::path> path) : path_(std::move(path)) {}

  void load();
  // Stores the non-blank pairs, trims to the limit and rewrites the file
  // when anything was stored.
  void record(std::string_view target_id,
              const std::vector<std::pair<std::string, std::string>>& pairs);
  // The same without the file: true when anything was stored (the caller
  // then persists).
  bool store(std::string_view target_id,
             const std::vector<std::pair<std::string, std::string>>& pairs);
  ReasoningReplayMap lookup(std::string_view target_id,
                            const std::vector<std::string>& call_ids) const;
  // Removes a deleted target's entries and rewrites the file.
  void purge_target(std::string_view target_id);
  void persist();

  std::size_t size() const { return map_.size(); }
  std::uint64_t sequence() const { return seq_.load(); }

 private:
  std::optional<std::filesystem::path> path_;
  ShardedMap<ReasoningCacheKey, ReasoningCacheValue, ReasoningCacheKeyHash> map_;
  std::atomic<std::uint64_t> seq_{0};
  std::mutex write_mutex_;
};

}  // namespace zelm::target_route

template <>
struct zazava::json::RecordTraits<zelm::target_route::PersistedReasoningCacheEntry> {
  using E = zelm::target_route::PersistedReasoningCacheEntry;
  static constexpr std::string_view name = "PersistedReasoningCacheEntry";
  static constexpr auto fields = std::tuple{field("targetId", &E::target_id).required(),
                                            field("callId", &E::call_id).required(),
                                            field("reasoning", &E::reasoning).required(),
                                            field("updatedSeq", &E::updated_seq).required()};
};

template <>
struct zazava::json::RecordTraits<zelm::target_route::PersistedReasoningCache> {
  using P = zelm::target_route::PersistedReasoningCache;
  static constexpr std::string_view name = "PersistedReasoningCache";
  static constexpr auto fields = std::tuple{field("schemaVersion", &P::schema_version).required(),
                                            field("entries", &P::entries).required()};
};
