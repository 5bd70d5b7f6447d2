#pragma once

// The last agent messages, in memory, each stamped with an increasing
// sequence number, so that a chat window that was not listening can read
// what it missed: it reads the cursor, starts listening, then reads the
// journal after that cursor.
//
// An entry keeps the message as its JSON text (shared with the deliveries of
// the event, never copied) and what reads filter on; reads parse the text of
// the entries they return.

#include "desktop/bridge/app_server_event.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zazava::bridge {

struct AppServerEventJournalQuery {
  std::string workspace_id;
  std::string profile_id;
  std::optional<std::vector<std::string>> profile_ids;
  std::optional<std::string> thread_id;
  std::optional<std::vector<std::string>> thread_ids;
  std::optional<std::uint64_t> after_seq;
  std::optional<std::uint64_t> limit;
  std::optional<bool> include_transient;
};

struct AppServerEventJournalPage {
  std::vector<AppServerEvent> events;
  // Pass as the next `afterSeq`; none when no entry matched.
  std::optional<std::uint64_t> latest_seq;
};

struct AppServerEventJournalCursor {
  std::optional<std::uint64_t> latest_seq;
};

class AppServerEventJournal {
 public:
  static constexpr std::size_t kCapacity = 20'000;
  static constexpr std::uint64_t kDefaultReadLimit = 1'000;

  // Stamps the event with the next sequence number (the first is 1) and the
  // time, keeps it (dropping the oldest beyond the capacity) and returns the
  // stamped event, whose `message_text` is then the kept text.
  AppServerEvent append(AppServerEvent event);

  // The entries after `after_seq` of one workspace, of the given profiles and
  // (when any are given) threads, oldest first, at most `limit`.
  AppServerEventJournalPage read(const AppServerEventJournalQuery& query) const;

  // The highest sequence number in the journal, whatever its workspace.
  AppServerEventJournalCursor cursor() const;

 private:
  struct Entry {
    std::string workspace_id;
    std::string profile_id;
    std::string session_key;
    std::uint64_t seq = 0;
    std::uint64_t emitted_at_ms = 0;
    std::optional<std::string> thread_id;
    bool transient = false;
    std::shared_ptr<const std::string> message_text;
  };

  mutable std::mutex mutex_;
  std::deque<Entry> entries_;
  std::uint64_t next_seq_ = 1;
};

// Streamed output chunks of a command or a file change.
bool is_transient_app_server_message(const boost::json::value& message);

// The thread an agent message is about: `threadId` (or `thread_id`) of its
// params, else of params.turn, else of params.item, else `id` (or
// `threadId`, `thread_id`) of params.thread; trimmed, never empty.
std::optional<std::string> notification_thread_id(const boost::json::value& message);

}  // namespace zazava::bridge

template <>
struct zazava::json::RecordTraits<zazava::bridge::AppServerEventJournalQuery> {
  using Q = zazava::bridge::AppServerEventJournalQuery;
  static constexpr std::string_view name = "AppServerEventJournalQuery";
  static constexpr auto fields = std::tuple{field("workspaceId", &Q::workspace_id),
                                            field("profileId", &Q::profile_id),
                                            field("profileIds", &Q::profile_ids),
                                            field("threadId", &Q::thread_id),
                                            field("threadIds", &Q::thread_ids),
                                            field("afterSeq", &Q::after_seq),
                                            field("limit", &Q::limit),
                                            field("includeTransient", &Q::include_transient)};
};

template <>
struct zazava::json::RecordTraits<zazava::bridge::AppServerEventJournalPage> {
  using P = zazava::bridge::AppServerEventJournalPage;
  static constexpr std::string_view name = "AppServerEventJournalPage";
  static constexpr auto fields =
      std::tuple{field("events", &P::events), field("latestSeq", &P::latest_seq)};
};

template <>
struct zazava::json::RecordTraits<zazava::bridge::AppServerEventJournalCursor> {
  static constexpr std::string_view name = "AppServerEventJournalCursor";
  static constexpr auto fields =
      std::tuple{field("latestSeq", &zazava::bridge::AppServerEventJournalCursor::latest_seq)};
};
