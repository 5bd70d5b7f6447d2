#pragma once
// In-memory registries the turn road keeps up to date for other areas: the
// threads whose next capacity failure the model-capacity retry may resend,
// the chat window that last sent into each thread (the built-in browser
// opens its pages beside it), and the per-thread locks that serialise turn
// starts.

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>

#include "desktop/agent/session/async_primitives.h"

namespace zazava::agent {

class CapacityRetryRegistry {
 public:
  // Blank ids are ignored.
  void register_thread(std::string_view workspace_id, std::string_view thread_id);
  void unregister_thread(std::string_view workspace_id, std::string_view thread_id);
  bool contains(std::string_view workspace_id, std::string_view thread_id) const;

 private:
  mutable std::mutex mutex_;
  std::set<std::pair<std::string, std::string>> threads_;
};

struct ThreadWindowRecord {
  std::string window_label;
  std::string workspace_id;
  std::uint64_t registered_at_ms = 0;
};

class BrowserThreadWindows {
 public:
  std::expected<void, std::string> register_thread_window(std::string_view window_label,
                                                          std::string_view workspace_id,
                                                          std::string_view thread_id);
  std::optional<ThreadWindowRecord> find(std::string_view thread_id) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, ThreadWindowRecord, std::less<>> windows_;
};

// One asynchronous lock per (workspace, thread), made on first use and kept.
class ThreadCommandLocks {
 public:
  explicit ThreadCommandLocks(boost::asio::any_io_executor executor)
      : executor_(std::move(executor)) {}
  std::shared_ptr<AsyncMutex> lock_for(std::string_view workspace_id, std::string_view thread_id);

 private:
  boost::asio::any_io_executor executor_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<AsyncMutex>, std::less<>> locks_;
};

}  // namespace zazava::agent
