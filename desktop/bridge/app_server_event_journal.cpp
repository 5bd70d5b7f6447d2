#include "desktop/bridge/app_server_event_journal.h"

#include "common/util/clock.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <set>
#include <string_view>

namespace zazava::bridge {
namespace {

std::set<std::string, std::less<>> collect_id_filter(
    const std::optional<std::string>& one, const std::optional<std::vector<std::string>>& many) {
  std::set<std::string, std::less<>> ids;
  if (one) ids.insert(*one);
  if (many) ids.insert(many->begin(), many->end());
  return ids;
}

std::string_view trim_blanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The first key of `keys` that holds a string in `object`; its trimmed text
// when that is not empty.
std::optional<std::string> first_id(const boost::json::object& object,
                                    std::initializer_list<std::string_view> keys) {
  for (auto key : keys) {
    const auto* value = object.if_contains(key);
    if (value == nullptr || !value->is_string()) continue;
    const auto trimmed = trim_blanks(value->get_string());
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
  }
  return std::nullopt;
}

}  // namespace

bool is_transient_app_server_message(const boost::json::value& message) {
  const auto* object = message.if_object();
  const auto* method = object ? object->if_contains("method") : nullptr;
  if (method == nullptr || !method->is_string()) return false;
  return method->get_string() == "item/commandExecution/outputDelta" ||
         method->get_string() == "item/fileChange/outputDelta";
}

std::optional<std::string> notification_thread_id(const boost::json::value& message) {
  const auto* object = message.if_object();
  const auto* params_value = object ? object->if_contains("params") : nullptr;
  const auto* params = params_value ? params_value->if_object() : nullptr;
  if (params == nullptr) return std::nullopt;
  if (auto id = first_id(*params, {"threadId", "thread_id"})) return id;
  for (std::string_view parent : {"turn", "item"}) {
    const auto* nested = params->if_contains(parent);
    if (nested && nested->is_object()) {
      if (auto id = first_id(nested->get_object(), {"threadId", "thread_id"})) return id;
    }
  }
  const auto* thread = params->if_contains("thread");
  if (thread && thread->is_object()) {
    return first_id(thread->get_object(), {"id", "threadId", "thread_id"});
  }
  return std::nullopt;
}

AppServerEvent AppServerEventJournal::append(AppServerEvent event) {
  if (!event.message_text) {
    event.message_text = std::make_shared<const std::string>(boost::json::serialize(event.message));
  }
  Entry entry{.workspace_id = event.workspace_id,
              .profile_id = event.profile_id,
              .session_key = event.session_key,
              .thread_id = notification_thread_id(event.message),
              .transient = is_transient_app_server_message(event.message),
              .message_text = event.message_text};
  std::lock_guard lock(mutex_);
  entry.seq = next_seq_++;
  entry.emitted_at_ms = now_ms();
  event.seq = entry.seq;
  event.emitted_at_ms = entry.emitted_at_ms;
  entries_.push_back(std::move(entry));
  while (entries_.size() > kCapacity)
    entries_.pop_front();
  return event;
}

AppServerEventJournalPage AppServerEventJournal::read(
    const AppServerEventJournalQuery& query) const {
  const auto profiles = collect_id_filter(query.profile_id, query.profile_ids);
  const auto threads = collect_id_filter(query.thread_id, query.thread_ids);
  std::uint64_t limit = std::min<std::uint64_t>(query.limit.value_or(kDefaultReadLimit), kCapacity);
  if (limit == 0) limit = 1;
  const std::uint64_t after = query.after_seq.value_or(0);
  const bool include_transient = query.include_transient.value_or(true);

  // The journal is in seq order already; the selection keeps that order.
  // Copies of the selected entries (their texts shared) leave the lock;
  // parsing happens outside it.
  std::vector<Entry> selected;
  std::optional<std::uint64_t> greatest;
  bool cut = false;
  {
    std::lock_guard lock(mutex_);
    for (const auto& entry : entries_) {
      if (entry.seq <= after) continue;
      if (entry.workspace_id != query.workspace_id) continue;
      if (!profiles.contains(entry.profile_id)) continue;
      if (!threads.empty() && entry.thread_id && !threads.contains(*entry.thread_id)) continue;
      if (!include_transient && entry.transient) {
        greatest = entry.seq;
        continue;
      }
      if (selected.size() == limit) {
        cut = true;
        break;
      }
      greatest = entry.seq;
      selected.push_back(entry);
    }
  }
  AppServerEventJournalPage page;
  page.events.reserve(selected.size());
  for (auto& entry : selected) {
    AppServerEvent event;
    event.workspace_id = std::move(entry.workspace_id);
    event.profile_id = std::move(entry.profile_id);
    event.session_key = std::move(entry.session_key);
    event.seq = entry.seq;
    event.emitted_at_ms = entry.emitted_at_ms;
    // The text was parsed or written by the JSON codec: it parses.
    event.message = boost::json::parse(*entry.message_text);
    event.message_text = std::move(entry.message_text);
    page.events.push_back(std::move(event));
  }
  page.latest_seq = cut ? page.events.back().seq : greatest;
  return page;
}

AppServerEventJournalCursor AppServerEventJournal::cursor() const {
  std::lock_guard lock(mutex_);
  AppServerEventJournalCursor cursor;
  if (!entries_.empty()) cursor.latest_seq = entries_.back().seq;
  return cursor;
}

}  // namespace zazava::bridge
