#include "zelm/server/routes/zazava/reasoning_cache.h"

#include "common/log/log.h"
#include "zelm/server/routes/zazava/adapter/json_util.h"
#include "zelm/server/routes/zazava/state_file.h"

#include <algorithm>

namespace zelm::target_route {

namespace {
auto route_log() {
  return ::zazava::log::logger("varrow::server::routes::zazava");
}
}  // namespace

void ReasoningCache::record(std::string_view target_id,
                            const std::vector<std::pair<std::string, std::string>>& pairs) {
  if (store(target_id, pairs)) persist();
}

bool ReasoningCache::store(std::string_view target_id,
                           const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::size_t stored = 0;
  for (const auto& [call_id, reasoning] : pairs) {
    if (is_blank(call_id) || is_blank(reasoning)) continue;
    const auto seq = seq_.fetch_add(1) + 1;
    map_.insert_or_assign(ReasoningCacheKey{std::string(target_id), call_id},
                          ReasoningCacheValue{reasoning, seq});
    ++stored;
  }
  if (stored == 0) return false;
  if (const auto count = map_.size(); count > kReasoningCacheLimit) {
    auto entries = map_.snapshot();
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
      return a.second.updated_seq < b.second.updated_seq;
    });
    const auto surplus =
        entries.size() > kReasoningCacheLimit ? entries.size() - kReasoningCacheLimit : 0;
    for (std::size_t i = 0; i < surplus; ++i)
      map_.erase(entries[i].first);
  }
  return true;
}

ReasoningReplayMap ReasoningCache::lookup(std::string_view target_id,
                                          const std::vector<std::string>& call_ids) const {
  ReasoningReplayMap found;
  for (const auto& call_id : call_ids) {
    if (auto value = map_.get(ReasoningCacheKey{std::string(target_id), call_id})) {
      found.emplace(call_id, std::move(value->reasoning));
    }
  }
  return found;
}

void ReasoningCache::purge_target(std::string_view target_id) {
  map_.erase_if(
      [&](const ReasoningCacheKey& key, const auto&) { return key.target_id == target_id; });
  persist();
}

void ReasoningCache::persist() {
  if (!path_) return;
  std::lock_guard write_lock(write_mutex_);
  PersistedReasoningCache document;
  for (auto& [key, value] : map_.snapshot()) {
    document.entries.push_back(PersistedReasoningCacheEntry{key.target_id, key.call_id,
                                                            value.reasoning, value.updated_seq});
  }
  const auto text = ::zazava::json::to_json(document, ::zazava::json::TextWriter::Style::pretty);
  if (auto written = replace_state_file(*path_, text); !written) {
    route_log()->warn("failed to persist Zazava DeepSeek reasoning cache `{}`: {}", path_->string(),
                      written.error());
  }
}

void ReasoningCache::load() {
  if (!path_) return;
  const auto text = read_state_file(*path_);
  if (!text) {
    route_log()->warn("failed to read Zazava DeepSeek reasoning cache `{}`: {}", path_->string(),
                      text.error());
    return;
  }
  if (!*text) return;
  const auto document = ::zazava::json::from_json<PersistedReasoningCache>(**text);
  if (!document) {
    route_log()->warn("failed to parse Zazava DeepSeek reasoning cache `{}`: {}", path_->string(),
                      document.error());
    return;
  }
  std::size_t inserted = 0;
  std::uint64_t highest = 0;
  for (const auto& entry : document->entries) {
    if (inserted == kReasoningCacheLimit) break;
    if (is_blank(entry.target_id) || is_blank(entry.call_id) || is_blank(entry.reasoning)) continue;
    map_.insert_or_assign(ReasoningCacheKey{entry.target_id, entry.call_id},
                          ReasoningCacheValue{entry.reasoning, entry.updated_seq});
    highest = std::max(highest, entry.updated_seq);
    ++inserted;
  }
  seq_.store(highest);
  if (inserted > 0) {
    route_log()->info("loaded {} Zazava DeepSeek reasoning cache entries from `{}`", inserted,
                      path_->string());
  }
}

}  // namespace zelm::target_route
