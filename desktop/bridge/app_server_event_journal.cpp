#include "desktop/bridge/app_server_event_journal.h"

#include "common/util/clock.h"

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
  std::lock_guard lock(mutex_);
  event.seq = next_seq_++;
  event.emitted_at_ms = now_ms();
  entries_.push_back(event);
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

  AppServerEventJournalPage page;
  std::lock_guard lock(mutex_);
  // The journal is in seq order already; the selection keeps that order.
  std::vector<const AppServerEvent*> selected;
  std::optional<std::uint64_t> greatest;
  for (const auto& entry : entries_) {
    if (!entry.seq || *entry.seq <= after) continue;
    if (entry.workspace_id != query.workspace_id) continue;
    if (!profiles.contains(entry.profile_id)) continue;
    if (!threads.empty()) {
      const auto thread = notification_thread_id(entry.message);
      if (thread && !threads.contains(*thread)) continue;
    }
    greatest = std::max(greatest.value_or(0), *entry.seq);
    if (!include_transient && is_transient_app_server_message(entry.message)) continue;
    selected.push_back(&entry);
  }
  const bool cut = selected.size() > limit;
  if (cut) selected.resize(limit);
  page.events.reserve(selected.size());
  for (const auto* entry : selected)
    page.events.push_back(*entry);
  page.latest_seq = cut ? page.events.back().seq : greatest;
  return page;
}

AppServerEventJournalCursor AppServerEventJournal::cursor() const {
  std::lock_guard lock(mutex_);
  AppServerEventJournalCursor cursor;
  for (const auto& entry : entries_) {
    if (entry.seq) cursor.latest_seq = std::max(cursor.latest_seq.value_or(0), *entry.seq);
  }
  return cursor;
}

}  // namespace zazava::bridge
