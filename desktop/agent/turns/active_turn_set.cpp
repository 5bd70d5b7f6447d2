#include "desktop/agent/turns/active_turn_set.h"

#include <array>

#include "common/text/unicode_text.h"
#include "desktop/agent/session/app_server_event.h"

namespace zazava::agent {

std::string thread_turn_key(std::string_view workspace_id, std::string_view thread_id) {
  std::string key(text::trim_white_space(workspace_id));
  key += "::";
  key += text::trim_white_space(thread_id);
  return key;
}

bool ActiveTurnSet::mark(std::string_view workspace_id, std::string_view thread_id) {
  auto key = thread_turn_key(workspace_id, thread_id);
  std::lock_guard lock(mutex_);
  return keys_.insert(std::move(key)).second;
}

void ActiveTurnSet::clear(std::string_view workspace_id, std::string_view thread_id) {
  const auto key = thread_turn_key(workspace_id, thread_id);
  std::lock_guard lock(mutex_);
  keys_.erase(key);
}

void ActiveTurnSet::set(std::string_view workspace_id, std::string_view thread_id, bool active) {
  if (active) {
    mark(workspace_id, thread_id);
  } else {
    clear(workspace_id, thread_id);
  }
}

bool ActiveTurnSet::contains(std::string_view workspace_id, std::string_view thread_id) const {
  const auto key = thread_turn_key(workspace_id, thread_id);
  std::lock_guard lock(mutex_);
  return keys_.contains(key);
}

void track_turn_activity(ActiveTurnSet& set, const bridge::AppServerEvent& event) {
  const std::string_view method = message_method(event.message);
  const auto thread_id = notification_thread_id(event.message);
  if (!thread_id) return;
  if (method == "turn/started") {
    set.mark(event.workspace_id, *thread_id);
    return;
  }
  constexpr std::array<std::string_view, 4> kEnds = {"turn/completed", "turn/failed",
                                                     "turn/canceled", "turn/cancelled"};
  for (const auto end : kEnds) {
    if (method == end) {
      set.clear(event.workspace_id, *thread_id);
      return;
    }
  }
  if (method != "thread/status/changed") return;
  const auto* params =
      event.message.is_object() ? event.message.get_object().if_contains("params") : nullptr;
  const auto* status =
      params && params->is_object() ? params->get_object().if_contains("status") : nullptr;
  if (status == nullptr) return;
  const std::string_view type = json_str_field(*status, "type");
  if (type == "active") {
    set.mark(event.workspace_id, *thread_id);
  } else if (type == "idle" || type == "notLoaded" || type == "systemError") {
    set.clear(event.workspace_id, *thread_id);
  }
}

}  // namespace zazava::agent
