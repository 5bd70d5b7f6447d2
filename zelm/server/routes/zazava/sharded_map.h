#pragma once

// A hash map split into shards, each behind its own reader-writer lock, so
// that readers and writers of different keys rarely wait for each other. No
// operation holds more than one shard's lock at a time.

#include <array>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zelm::target_route {

template <class Key, class Value, class Hash = std::hash<Key>, std::size_t kShards = 16>
class ShardedMap {
  static_assert((kShards & (kShards - 1)) == 0 && kShards >= 2, "a power of two, at least two");

 public:
  std::optional<Value> get(const Key& key) const {
    const auto& shard = shard_of(key);
    std::shared_lock lock(shard.mutex);
    const auto found = shard.map.find(key);
    if (found == shard.map.end()) return std::nullopt;
    return found->second;
  }

  bool contains(const Key& key) const {
    const auto& shard = shard_of(key);
    std::shared_lock lock(shard.mutex);
    return shard.map.contains(key);
  }

  void insert_or_assign(Key key, Value value) {
    auto& shard = shard_of(key);
    std::unique_lock lock(shard.mutex);
    shard.map.insert_or_assign(std::move(key), std::move(value));
  }

  bool erase(const Key& key) {
    auto& shard = shard_of(key);
    std::unique_lock lock(shard.mutex);
    return shard.map.erase(key) > 0;
  }

  // Removes the entries `predicate(key, value)` picks; the count removed.
  template <class Predicate>
  std::size_t erase_if(Predicate predicate) {
    std::size_t removed = 0;
    for (auto& shard : shards_) {
      std::unique_lock lock(shard.mutex);
      removed += std::erase_if(
          shard.map, [&](const auto& entry) { return predicate(entry.first, entry.second); });
    }
    return removed;
  }

  std::size_t size() const {
    std::size_t total = 0;
    for (const auto& shard : shards_) {
      std::shared_lock lock(shard.mutex);
      total += shard.map.size();
    }
    return total;
  }

  // Copies of every entry, shard by shard.
  std::vector<std::pair<Key, Value>> snapshot() const {
    std::vector<std::pair<Key, Value>> out;
    for (const auto& shard : shards_) {
      std::shared_lock lock(shard.mutex);
      out.insert(out.end(), shard.map.begin(), shard.map.end());
    }
    return out;
  }

 private:
  struct Shard {
    mutable std::shared_mutex mutex;
    std::unordered_map<Key, Value, Hash> map;
  };
  Shard& shard_of(const Key& key) { return shards_[Hash{}(key) & (kShards - 1)]; }
  const Shard& shard_of(const Key& key) const { return shards_[Hash{}(key) & (kShards - 1)]; }

  std::array<Shard, kShards> shards_;
};

}  // namespace zelm::target_route
