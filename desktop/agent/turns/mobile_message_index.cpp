#include "desktop/agent/turns/mobile_message_index.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>

#include <fmt/format.h>

#include "common/log/log.h"
#include "common/util/clock.h"
#include "desktop/agent/threads/rollout_readers.h"
#include "desktop/app_state_db/document_store.h"
#include "desktop/app_state_db/workspace_table_queries.h"

namespace zazava::agent {
namespace {

constexpr std::size_t kReadBuffer = 8 * 1024;
constexpr std::uint32_t kMaxSeq = std::numeric_limits<std::uint32_t>::max();

auto mobile_logger() {
  return log::logger("zazava_lib::mobile");
}

std::string seq_text(const std::optional<std::uint32_t>& seq) {
  return seq ? std::to_string(*seq) : std::string("-");
}

// Opens the rollout; none for a file that does not exist yet.
std::expected<std::optional<std::ifstream>, std::string> open_rollout(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (in) return std::optional<std::ifstream>(std::move(in));
  if (errno == ENOENT) return std::optional<std::ifstream>();
  return std::unexpected(fmt::format("Failed to read {}: {}", path, std::strerror(errno)));
}

// Calls `line` with each line and its 1-based number (saturating).
template <class OnLine>
std::expected<std::uint32_t, std::string> for_each_line(const std::string& path, OnLine line) {
  auto opened = open_rollout(path);
  if (!opened) return std::unexpected(opened.error());
  if (!*opened) return 0u;
  auto& in = **opened;
  std::vector<char> buffer(kReadBuffer);
  in.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  std::uint32_t count = 0;
  std::string text;
  while (std::getline(in, text)) {
    if (count < kMaxSeq) ++count;
    line(text, count);
  }
  if (in.bad()) return std::unexpected(fmt::format("{}", std::strerror(errno)));
  return count;
}

}  // namespace

void order_mobile_messages(std::vector<MobileMessageIndexEntry>& messages) {
  std::stable_sort(messages.begin(), messages.end(), [](const auto& a, const auto& b) {
    if (a.submitted_at_ms != b.submitted_at_ms) return a.submitted_at_ms < b.submitted_at_ms;
    if (a.before_seq != b.before_seq) return a.before_seq < b.before_seq;
    const std::uint64_t seq_a = a.user_message_seq ? *a.user_message_seq : ~0ull;
    const std::uint64_t seq_b = b.user_message_seq ? *b.user_message_seq : ~0ull;
    if (seq_a != seq_b) return seq_a < seq_b;
    return a.message_id < b.message_id;
  });
  if (messages.size() > kMobileMessagesPerThread) {
    messages.erase(
        messages.begin(),
        messages.begin() + static_cast<std::ptrdiff_t>(messages.size() - kMobileMessagesPerThread));
  }
}

std::optional<PendingMobileMessageIndexEntry> prepare_mobile_message_index_entry(
    ThreadAppState& state, const std::string& workspace_id, const std::string& thread_id,
    const std::string& message_id) {
  auto logger = mobile_logger();
  auto views = app_state::list_workspace_thread_views(state.app_state_db, workspace_id);
  if (!views) {
    logger->warn(
        "[zazava mobile-debug] mobile message index skipped rollout lookup failed "
        "workspace_id={} thread_id={} message_id={} error={}",
        workspace_id, thread_id, message_id, views.error());
    return std::nullopt;
  }
  std::optional<std::string> path;
  for (const auto& view : *views) {
    if (view.thread_id == thread_id) path = view.rollout_path;
  }
  if (!path) {
    logger->warn(
        "[zazava mobile-debug] mobile message index skipped no rollout path workspace_id={} "
        "thread_id={} message_id={}",
        workspace_id, thread_id, message_id);
    return std::nullopt;
  }
  auto lines = for_each_line(*path, [](const std::string&, std::uint32_t) {});
  if (!lines) {
    logger->warn(
        "[zazava mobile-debug] mobile message index skipped line count failed workspace_id={} "
        "thread_id={} message_id={} rollout_path={} error={}",
        workspace_id, thread_id, message_id, *path, lines.error());
    return std::nullopt;
  }
  logger->info(
      "[zazava mobile-debug] mobile message index prepared workspace_id={} thread_id={} "
      "message_id={} before_seq={} rollout_path={}",
      workspace_id, thread_id, message_id, *lines, *path);
  return PendingMobileMessageIndexEntry{
      workspace_id, thread_id, message_id, *path, static_cast<std::int64_t>(now_ms()), *lines};
}

void record_mobile_message_index_entry(TurnAppState& state,
                                       const PendingMobileMessageIndexEntry& pending) {
  auto logger = mobile_logger();
  std::optional<std::uint32_t> user_seq;
  auto scanned =
      for_each_line(pending.rollout_path, [&](const std::string& line, std::uint32_t number) {
        if (user_seq || number <= pending.before_seq) return;
        auto message = classify_rollout_message_role(line);
        if (message && message->role == "user") user_seq = number;
      });
  if (!scanned) {
    logger->warn(
        "[zazava mobile-debug] mobile message index immediate seq lookup failed workspace_id={} "
        "thread_id={} message_id={} before_seq={} error={}",
        pending.workspace_id, pending.thread_id, pending.message_id, pending.before_seq,
        scanned.error());
  }
  auto persisted = [&]() -> std::expected<void, std::string> {
    std::lock_guard serialise(state.mobile_message_index_lock);
    auto loaded = app_state::load_app_state_document<MobileMessageIndexStore>(
        state.threads.app_state_db, kMobileMessageIndexDocument);
    if (!loaded) return std::unexpected(loaded.error());
    MobileMessageIndexStore store = loaded->value_or(MobileMessageIndexStore{});
    store.version = 1;
    auto& thread = store.threads[pending.workspace_id + "::" + pending.thread_id];
    thread.workspace_id = pending.workspace_id;
    thread.thread_id = pending.thread_id;
    thread.updated_at_ms = now_ms();
    std::erase_if(thread.messages,
                  [&](const auto& message) { return message.message_id == pending.message_id; });
    thread.messages.push_back(
        {pending.message_id, pending.submitted_at_ms, pending.before_seq, user_seq});
    order_mobile_messages(thread.messages);
    return app_state::save_app_state_document(state.threads.app_state_db,
                                              kMobileMessageIndexDocument, store,
                                              static_cast<std::int64_t>(now_ms()));
  }();
  if (persisted) {
    logger->info(
        "[zazava mobile-debug] mobile message index persisted workspace_id={} thread_id={} "
        "message_id={} before_seq={} user_message_seq={}",
        pending.workspace_id, pending.thread_id, pending.message_id, pending.before_seq,
        seq_text(user_seq));
  } else {
    logger->warn(
        "[zazava mobile-debug] mobile message index persist failed workspace_id={} thread_id={} "
        "message_id={} before_seq={} user_message_seq={} error={}",
        pending.workspace_id, pending.thread_id, pending.message_id, pending.before_seq,
        seq_text(user_seq), persisted.error());
  }
}

}  // namespace zazava::agent
