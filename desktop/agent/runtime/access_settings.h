#pragma once
// The approval policy and sandbox type that the agent last reported for a
// thread, and the agent-version test for paginated thread history.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <boost/json/value.hpp>

namespace zazava::agent {

struct ThreadAccessSettings {
  std::string approval_policy;
  std::string sandbox_type;
  bool operator==(const ThreadAccessSettings&) const = default;
};

// Thread id and settings from a "thread/settings/updated" notification or a
// reply whose result describes a thread; nothing for any other message.
std::optional<std::pair<std::string, ThreadAccessSettings>> thread_access_settings_from_message(
    const boost::json::value& message);

// One session's cache, shared with its broker subscription task.
class ThreadAccessSettingsCache {
 public:
  // Extracts and stores; never fails.
  void cache_from_message(const boost::json::value& message);
  std::optional<ThreadAccessSettings> find(std::string_view thread_id) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, ThreadAccessSettings, std::less<>> entries_;
};

// True for "codex-cli X" where X is a semantic version >= 0.147.0-alpha.4.
bool supports_paginated_thread_history(const std::optional<std::string>& version_text);

}  // namespace zazava::agent
