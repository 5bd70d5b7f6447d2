#include "zelm/server/routes/zazava/adapter/reasoning_replay.h"

#include "common/log/log.h"
#include "zelm/server/routes/zazava/adapter/json_util.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <vector>

namespace zelm::target_route {

namespace json = boost::json;

namespace {
constexpr std::size_t kMaxReplaySamples = 5;
constexpr std::size_t kSampleCallIds = 3;
}  // namespace

bool message_needs_reasoning(const json::value& message) {
  const auto* object = message.if_object();
  if (object == nullptr) return false;
  const auto role = string_member(*object, "role");
  if (!role || *role != "assistant") return false;
  const auto* calls = array_member(*object, "tool_calls");
  if (calls == nullptr || calls->empty()) return false;
  const auto reasoning = string_member(*object, "reasoning_content");
  return !reasoning || is_blank(*reasoning);
}

std::optional<std::string> find_replayed_reasoning(const ReasoningReplayMap& replay,
                                                   const json::array& tool_calls) {
  for (const auto& call : tool_calls) {
    const auto id = string_member(call, "id");
    if (!id) continue;
    if (const auto found = replay.find(std::string(*id)); found != replay.end()) {
      return found->second;
    }
  }
  return std::nullopt;
}

void apply_reasoning_replay(json::array& messages, const ReasoningReplayMap& replay,
                            const ReplayContext& context) {
  if (!context.deepseek) {
    for (auto& message : messages) {
      if (auto* object = message.if_object()) object->erase("reasoning_content");
    }
    return;
  }
  const auto log = ::zazava::log::logger("varrow::server::routes::zazava::adapter");
  if (!replay.empty()) {
    std::size_t restored = 0;
    for (auto& message : messages) {
      if (!message_needs_reasoning(message)) continue;
      auto& object = message.get_object();
      if (auto text = find_replayed_reasoning(replay, object.at("tool_calls").get_array())) {
        object["reasoning_content"] = std::move(*text);
        ++restored;
      }
    }
    if (restored > 0) {
      log->info(
          "Zazava restored {} reasoning replay entries from sidecar cache target={} provider={}",
          restored, context.target_id, context.provider_type);
    }
  }
  std::size_t substituted = 0;
  std::vector<std::string> samples;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    if (!message_needs_reasoning(messages[i])) continue;
    auto& object = messages[i].get_object();
    if (samples.size() < kMaxReplaySamples) {
      std::vector<std::string_view> ids;
      for (const auto& call : object.at("tool_calls").get_array()) {
        if (ids.size() == kSampleCallIds) break;
        if (const auto id = string_member(call, "id")) ids.push_back(*id);
      }
      samples.push_back(fmt::format(
          "messages[{}] call_ids={}", i,
          ids.empty() ? std::string("unknown") : fmt::format("{}", fmt::join(ids, ","))));
    }
    object["reasoning_content"] = kReasoningPlaceholder;
    ++substituted;
  }
  if (substituted > 0) {
    log->warn(
        "Zazava substituted {} missing {} reasoning replay entries with placeholder target={} "
        "provider={} samples={}",
        substituted, "DeepSeek", context.target_id, context.provider_type,
        fmt::join(samples, "; "));
  }
}

}  // namespace zelm::target_route
