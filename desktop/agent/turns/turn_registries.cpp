#include "desktop/agent/turns/turn_registries.h"

#include "common/log/log.h"
#include "common/text/unicode_text.h"
#include "common/util/clock.h"
#include "desktop/agent/turns/active_turn_set.h"

namespace zazava::agent {

void CapacityRetryRegistry::register_thread(std::string_view workspace_id,
                                            std::string_view thread_id) {
  const std::string workspace(text::trim_white_space(workspace_id));
  const std::string thread(text::trim_white_space(thread_id));
  if (workspace.empty() || thread.empty()) return;
  std::lock_guard lock(mutex_);
  threads_.emplace(workspace, thread);
}

void CapacityRetryRegistry::unregister_thread(std::string_view workspace_id,
                                              std::string_view thread_id) {
  std::lock_guard lock(mutex_);
  threads_.erase({std::string(text::trim_white_space(workspace_id)),
                  std::string(text::trim_white_space(thread_id))});
}

bool CapacityRetryRegistry::contains(std::string_view workspace_id,
                                     std::string_view thread_id) const {
  std::lock_guard lock(mutex_);
  return threads_.contains({std::string(text::trim_white_space(workspace_id)),
                            std::string(text::trim_white_space(thread_id))});
}

std::expected<void, std::string> BrowserThreadWindows::register_thread_window(
    std::string_view window_label, std::string_view workspace_id, std::string_view thread_id) {
  if (text::trim_white_space(window_label).empty()) {
    return std::unexpected(std::string("window label is required"));
  }
  {
    std::lock_guard lock(mutex_);
    windows_[std::string(thread_id)] =
        ThreadWindowRecord{std::string(window_label), std::string(workspace_id), now_ms()};
  }
  log::logger("zazava_lib::codex")
      ->info("[browser-host-thread-window] registered workspace_id={} thread_id={} window={}",
             workspace_id, thread_id, window_label);
  return {};
}

std::optional<ThreadWindowRecord> BrowserThreadWindows::find(std::string_view thread_id) const {
  std::lock_guard lock(mutex_);
  auto found = windows_.find(thread_id);
  if (found == windows_.end()) return std::nullopt;
  return found->second;
}

std::shared_ptr<AsyncMutex> ThreadCommandLocks::lock_for(std::string_view workspace_id,
                                                         std::string_view thread_id) {
  const std::string key = thread_turn_key(workspace_id, thread_id);
  std::lock_guard lock(mutex_);
  auto& slot = locks_[key];
  if (!slot) slot = std::make_shared<AsyncMutex>(executor_);
  return slot;
}

}  // namespace zazava::agent
