#include "desktop/agent/runtime/access_settings.h"

#include <charconv>
#include <vector>

#include <boost/json/object.hpp>

#include "common/text/unicode_text.h"

namespace zazava::agent {
namespace {

const boost::json::value* member(const boost::json::value& value, std::string_view key) {
  const auto* object = value.if_object();
  return object ? object->if_contains(key) : nullptr;
}

std::optional<std::string_view> string_member(const boost::json::value* value,
                                              std::string_view key) {
  if (value == nullptr) return std::nullopt;
  const auto* found = member(*value, key);
  if (found == nullptr || !found->is_string()) return std::nullopt;
  return std::string_view(found->get_string());
}

std::optional<std::pair<std::string, ThreadAccessSettings>> settle(std::string_view thread,
                                                                   std::string_view approval,
                                                                   std::string_view sandbox) {
  auto t = text::trim_white_space(thread);
  auto a = text::trim_white_space(approval);
  auto s = text::trim_white_space(sandbox);
  if (t.empty() || a.empty() || s.empty()) return std::nullopt;
  return std::pair{std::string(t), ThreadAccessSettings{std::string(a), std::string(s)}};
}

struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string_view> pre;
};

bool parse_numeric(std::string_view text, std::uint64_t& out) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && ptr == text.data() + text.size();
}

bool valid_identifier(std::string_view id, bool pre_release) {
  if (id.empty()) return false;
  bool numeric = true;
  for (char c : id) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum && c != '-') return false;
    if (c < '0' || c > '9') numeric = false;
  }
  return !(pre_release && numeric && id.size() > 1 && id[0] == '0');
}

std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    auto pos = text.find(sep, start);
    parts.push_back(text.substr(start, pos == text.npos ? text.npos : pos - start));
    if (pos == text.npos) break;
    start = pos + 1;
  }
  return parts;
}

std::optional<SemVer> parse_semver(std::string_view text) {
  SemVer v;
  auto plus = text.find('+');
  if (plus != text.npos) {
    for (auto id : split(text.substr(plus + 1), '.')) {
      if (!valid_identifier(id, false)) return std::nullopt;
    }
    text = text.substr(0, plus);
  }
  auto dash = text.find('-');
  if (dash != text.npos) {
    v.pre = split(text.substr(dash + 1), '.');
    for (auto id : v.pre) {
      if (!valid_identifier(id, true)) return std::nullopt;
    }
    text = text.substr(0, dash);
  }
  auto core = split(text, '.');
  if (core.size() != 3) return std::nullopt;
  if (!parse_numeric(core[0], v.major) || !parse_numeric(core[1], v.minor) ||
      !parse_numeric(core[2], v.patch)) {
    return std::nullopt;
  }
  return v;
}

int compare_identifiers(std::string_view a, std::string_view b) {
  std::uint64_t na = 0, nb = 0;
  const bool a_num = parse_numeric(a, na) || a == "0";
  const bool b_num = parse_numeric(b, nb) || b == "0";
  if (a_num && b_num) return na < nb ? -1 : (na > nb ? 1 : 0);
  if (a_num) return -1;
  if (b_num) return 1;
  return a < b ? -1 : (a > b ? 1 : 0);
}

int compare(const SemVer& a, const SemVer& b) {
  for (auto [x, y] : {std::pair{a.major, b.major}, {a.minor, b.minor}, {a.patch, b.patch}}) {
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.pre.empty() || b.pre.empty()) {
    if (a.pre.empty() && b.pre.empty()) return 0;
    return a.pre.empty() ? 1 : -1;
  }
  for (std::size_t i = 0; i < a.pre.size() && i < b.pre.size(); ++i) {
    if (int c = compare_identifiers(a.pre[i], b.pre[i]); c != 0) return c;
  }
  if (a.pre.size() == b.pre.size()) return 0;
  return a.pre.size() < b.pre.size() ? -1 : 1;
}

}  // namespace

std::optional<std::pair<std::string, ThreadAccessSettings>> thread_access_settings_from_message(
    const boost::json::value& message) {
  if (string_member(&message, "method") == std::string_view("thread/settings/updated")) {
    const auto* params = member(message, "params");
    const auto* settings = params ? member(*params, "threadSettings") : nullptr;
    const auto* sandbox = settings ? member(*settings, "sandboxPolicy") : nullptr;
    auto thread = string_member(params, "threadId");
    auto approval = string_member(settings, "approvalPolicy");
    auto type = string_member(sandbox, "type");
    if (thread && approval && type) {
      if (auto found = settle(*thread, *approval, *type)) return found;
    }
  }
  const auto* result = member(message, "result");
  if (result == nullptr || !result->is_object()) return std::nullopt;
  const auto* thread = member(*result, "thread");
  auto thread_id = string_member(thread, "id");
  auto approval = string_member(result, "approvalPolicy");
  if (!thread_id || !approval) return std::nullopt;
  std::optional<std::string_view> type;
  const auto* sandbox = member(*result, "sandbox");
  if (sandbox != nullptr) type = string_member(sandbox, "type");
  if (!type) type = string_member(member(*result, "sandboxPolicy"), "type");
  if (!type) return std::nullopt;
  return settle(*thread_id, *approval, *type);
}

void ThreadAccessSettingsCache::cache_from_message(const boost::json::value& message) {
  auto found = thread_access_settings_from_message(message);
  if (!found) return;
  std::lock_guard lock(mutex_);
  entries_.insert_or_assign(std::move(found->first), std::move(found->second));
}

std::optional<ThreadAccessSettings> ThreadAccessSettingsCache::find(
    std::string_view thread_id) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(thread_id);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

bool supports_paginated_thread_history(const std::optional<std::string>& version_text) {
  if (!version_text) return false;
  std::string_view text = text::trim_white_space(*version_text);
  constexpr std::string_view kPrefix = "codex-cli ";
  if (text.size() < kPrefix.size() || !text.starts_with(kPrefix)) return false;
  auto version = parse_semver(text::trim_white_space(text.substr(kPrefix.size())));
  static const SemVer minimum = *parse_semver("0.147.0-alpha.4");
  return version && compare(*version, minimum) >= 0;
}

}  // namespace zazava::agent
