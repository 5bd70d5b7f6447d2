#pragma once
// The phone message index (document "mobile_message_index_v1"): which line
// of a thread's rollout file holds the user message a phone sent, so that
// the phone's thread timeline can find its own messages again. The line
// count is taken before "turn/start", the new user-message line looked for
// right after the agent accepted the turn.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/json/record.h"
#include "desktop/agent/turns/turn_app_state.h"

namespace zazava::agent {

inline constexpr std::string_view kMobileMessageIndexDocument = "mobile_message_index_v1";
inline constexpr std::size_t kMobileMessagesPerThread = 2000;

struct MobileMessageIndexEntry {
  std::string message_id;
  std::int64_t submitted_at_ms = 0;
  std::uint32_t before_seq = 0;
  std::optional<std::uint32_t> user_message_seq;
};

struct MobileMessageThreadIndex {
  std::string workspace_id;
  std::string thread_id;
  std::uint64_t updated_at_ms = 0;
  std::vector<MobileMessageIndexEntry> messages;
};

struct MobileMessageIndexStore {
  std::uint32_t version = 1;
  // Keyed by workspace id, "::" and thread id.
  std::map<std::string, MobileMessageThreadIndex> threads;
};

struct PendingMobileMessageIndexEntry {
  std::string workspace_id;
  std::string thread_id;
  std::string message_id;
  std::string rollout_path;
  std::int64_t submitted_at_ms = 0;
  std::uint32_t before_seq = 0;
};

// The rollout's line count now (0 for a file not written yet), or none when
// the thread has no rollout path or it cannot be read (logged). Blocking.
std::optional<PendingMobileMessageIndexEntry> prepare_mobile_message_index_entry(
    ThreadAppState& state, const std::string& workspace_id, const std::string& thread_id,
    const std::string& message_id);

// Finds the new user-message line and stores the entry (one per message id,
// at most 2000 a thread, in submission order). Only logs its failures.
// Blocking.
void record_mobile_message_index_entry(TurnAppState& state,
                                       const PendingMobileMessageIndexEntry& pending);

// Sorting and the per-thread limit, applied after each change.
void order_mobile_messages(std::vector<MobileMessageIndexEntry>& messages);

}  // namespace zazava::agent

template <>
struct zazava::json::RecordTraits<zazava::agent::MobileMessageIndexEntry> {
  using R = zazava::agent::MobileMessageIndexEntry;
  static constexpr std::string_view name = "MobileCoreMobileMessageIndexEntry";
  static constexpr auto fields =
      std::tuple{field("messageId", &R::message_id).required(),
                 field("submittedAtMs", &R::submitted_at_ms).required(),
                 field("beforeSeq", &R::before_seq).required(),
                 field("userMessageSeq", &R::user_message_seq).skip_if_absent()};
};

template <>
struct zazava::json::RecordTraits<zazava::agent::MobileMessageThreadIndex> {
  using R = zazava::agent::MobileMessageThreadIndex;
  static constexpr std::string_view name = "MobileCoreMobileMessageThreadIndex";
  static constexpr auto fields =
      std::tuple{field("workspaceId", &R::workspace_id).required(),
                 field("threadId", &R::thread_id).required(),
                 field("updatedAtMs", &R::updated_at_ms), field("messages", &R::messages)};
};

template <>
struct zazava::json::RecordTraits<zazava::agent::MobileMessageIndexStore> {
  using R = zazava::agent::MobileMessageIndexStore;
  static constexpr std::string_view name = "MobileCoreMobileMessageIndexStore";
  static constexpr auto fields =
      std::tuple{field("version", &R::version), field("threads", &R::threads)};
};
