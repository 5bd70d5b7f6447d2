#pragma once
// Readers of the agent's rollout files (one JSON event per line): message
// counts and the last message of a thread, and the thread it was forked from.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <boost/json/object.hpp>

namespace zazava::agent {

struct RolloutMessage {
  std::string role;  // "user" or "assistant"
  std::optional<std::string> preview;
};

struct RolloutMessageSummary {
  std::uint32_t message_count = 0;
  std::uint32_t user_message_count = 0;
  std::optional<std::string> last_message_preview;
  std::optional<std::string> last_message_role;
};

struct RolloutForkMetadata {
  std::optional<std::string> forked_from_id;
  // False when the file could not be read, so that the caller asks again.
  bool loaded = false;
};

inline constexpr std::size_t kRolloutPreviewChars = 240;
inline constexpr std::size_t kForkMetadataLines = 8;

// A user or assistant message line, in either form the agent writes:
// `event_msg` with a `user_message` / `agent_message` payload, or (codex
// 0.169) `event_msg` `item_completed` with a `UserMessage` / `AgentMessage`
// item.
std::optional<RolloutMessage> classify_rollout_message_role(std::string_view line);

// White space runs folded to one space, cut after 240 characters with "…".
std::optional<std::string> rollout_message_preview(const boost::json::object& payload);
std::optional<std::string> rollout_text_preview(std::string_view text);

std::expected<RolloutMessageSummary, std::string> summarize_rollout_messages(std::string_view path);
std::expected<std::optional<std::string>, std::string> read_rollout_forked_from_id(
    std::string_view path);
RolloutForkMetadata read_rollout_fork_metadata(const std::optional<std::string>& path);

}  // namespace zazava::agent
