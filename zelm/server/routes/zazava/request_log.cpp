#include "zelm/server/routes/zazava/request_log.h"

#include "common/log/log.h"
#include "common/text/unicode_text.h"
#include "common/util/clock.h"
#include "zelm/server/routes/zazava/adapter/json_util.h"
#include "zelm/server/routes/zazava/redaction.h"
#include "zelm/server/routes/zazava/state_file.h"

#include <algorithm>
#include <limits>

namespace zelm::target_route {

namespace {

auto route_log() {
  return ::zazava::log::logger("varrow::server::routes::zazava");
}

// Byte offset after the first `count` characters of UTF-8 text, or none
// when it has no more than that.
std::optional<std::size_t> offset_after_chars(std::string_view text, std::size_t count) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (chars == count) return i;
    ++chars;
  }
  return std::nullopt;
}

}  // namespace

std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point start) {
  const auto elapsed = std::chrono::steady_clock::now() - start;
  if (elapsed.count() < 0) return 0;
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

std::optional<std::string> clean_request_log_error(std::string_view text) {
  const auto masked = redact_secrets(text);
  std::string joined;
  std::size_t position = 0;
  const std::string_view view(masked);
  while (position < view.size()) {
    const auto rest = ::zazava::text::trim_white_space(view.substr(position));
    if (rest.empty()) break;
    const auto start = static_cast<std::size_t>(rest.data() - view.data());
    const auto end = ::zazava::text::find_white_space(view, start);
    if (!joined.empty()) joined.push_back(' ');
    joined.append(view.substr(start, end - start));
    position = end;
  }
  if (joined.empty()) return std::nullopt;
  if (offset_after_chars(joined, kRequestLogErrorChars)) {
    joined.resize(*offset_after_chars(joined, kRequestLogErrorChars - 3));
    joined += "...";
  }
  return joined;
}

RequestLogStore::RequestLogStore(std::optional<std::filesystem::path> path,
                                 std::chrono::milliseconds write_interval)
    : path_(std::move(path)), write_interval_(write_interval) {
  if (path_) writer_ = std::jthread([this](std::stop_token stop) { write_loop(stop); });
}

RequestLogStore::~RequestLogStore() {
  if (!writer_.joinable()) return;
  writer_.request_stop();
  writer_.join();
  bool pending = false;
  {
    std::lock_guard lock(mutex_);
    pending = dirty_;
  }
  if (pending) persist();
}

void RequestLogStore::write_loop(std::stop_token stop) {
  std::mutex pause_mutex;
  std::condition_variable_any pause;
  while (true) {
    {
      std::unique_lock lock(mutex_);
      if (!dirty_changed_.wait(lock, stop, [this] { return dirty_; })) return;
    }
    {
      std::lock_guard write_lock(write_mutex_);
      write_snapshot_locked();
    }
    // Completions during the pause only set the flag; the next round takes
    // them all in one snapshot. A stop ends the pause at once: the owner
    // writes what is left.
    std::unique_lock lock(pause_mutex);
    pause.wait_for(lock, stop, write_interval_, [] { return false; });
    if (stop.stop_requested()) return;
  }
}

RequestLogHandle RequestLogStore::begin(RequestLogFields fields) {
  RequestLogHandle handle{"req_" + new_uuid_hex(), std::chrono::steady_clock::now()};
  ZazavaRequestLog entry;
  entry.id = handle.id;
  entry.target_id = std::move(fields.target_id);
  entry.supplier_id = std::move(fields.supplier_id);
  entry.provider_type = std::move(fields.provider_type);
  entry.requested_model = std::move(fields.requested_model);
  entry.routed_model = std::move(fields.routed_model);
  entry.stream = fields.stream;
  entry.created_at_ms = ::zazava::now_ms();
  std::lock_guard lock(mutex_);
  list_.push_front(std::move(entry));
  while (list_.size() > kRequestLogLimit)
    list_.pop_back();
  return handle;
}

void RequestLogStore::mark_first_response(const RequestLogHandle& handle) {
  std::lock_guard lock(mutex_);
  for (auto& entry : list_) {
    if (entry.id != handle.id) continue;
    if (!entry.first_response_ms) entry.first_response_ms = elapsed_ms(handle.started);
    return;
  }
}

bool RequestLogStore::complete(const RequestLogHandle& handle, std::uint16_t status,
                               std::optional<std::string_view> error) {
  const auto now = ::zazava::now_ms();
  // Cleaning takes a JSON parse; do it before taking the lock.
  std::optional<std::string> cleaned;
  if (error) cleaned = clean_request_log_error(*error);
  bool wake_writer = false;
  {
    std::lock_guard lock(mutex_);
    const auto found = std::ranges::find(list_, handle.id, &ZazavaRequestLog::id);
    if (found == list_.end() || found->completed_at_ms) return false;
    found->completed_at_ms = now;
    found->duration_ms = elapsed_ms(handle.started);
    found->status_code = status;
    found->error = std::move(cleaned);
    // Only the first completion after a snapshot wakes the writer.
    wake_writer = path_ && !dirty_;
    if (path_) dirty_ = true;
  }
  if (wake_writer) dirty_changed_.notify_one();
  return true;
}

std::vector<ZazavaRequestLog> RequestLogStore::entries(std::optional<std::size_t> limit) const {
  std::lock_guard lock(mutex_);
  const auto count = std::min(list_.size(), limit.value_or(list_.size()));
  return {list_.begin(), list_.begin() + static_cast<std::ptrdiff_t>(count)};
}

std::size_t RequestLogStore::size() const {
  std::lock_guard lock(mutex_);
  return list_.size();
}

std::uint64_t RequestLogStore::writes() const {
  return writes_.load(std::memory_order_relaxed);
}

void RequestLogStore::persist() {
  if (!path_) return;
  std::lock_guard write_lock(write_mutex_);
  write_snapshot_locked();
}

void RequestLogStore::write_snapshot_locked() {
  PersistedRequestLogs document;
  {
    std::lock_guard lock(mutex_);
    document.entries.assign(list_.begin(), list_.end());
    dirty_ = false;
  }
  writes_.fetch_add(1, std::memory_order_relaxed);
  const auto text = ::zazava::json::to_json(document, ::zazava::json::TextWriter::Style::pretty);
  if (auto written = replace_state_file(*path_, text); !written) {
    route_log()->warn("failed to persist Zazava request logs `{}`: {}", path_->string(),
                      written.error());
  }
}

void RequestLogStore::load() {
  if (!path_) return;
  const auto text = read_state_file(*path_);
  if (!text) {
    route_log()->warn("failed to read Zazava request logs `{}`: {}", path_->string(), text.error());
    return;
  }
  if (!*text) return;
  auto document = ::zazava::json::from_json<PersistedRequestLogs>(**text);
  if (!document) {
    route_log()->warn("failed to parse Zazava request logs `{}`: {}", path_->string(),
                      document.error());
    return;
  }
  if (document->schema_version != 1) {
    route_log()->warn("ignored unsupported Zazava request log schema {} from `{}`",
                      document->schema_version, path_->string());
    return;
  }
  auto& entries = document->entries;
  std::erase_if(entries, [](const ZazavaRequestLog& entry) {
    return is_blank(entry.id) || is_blank(entry.target_id);
  });
  const auto now = ::zazava::now_ms();
  for (auto& entry : entries) {
    if (entry.completed_at_ms) continue;
    entry.completed_at_ms = now;
    entry.duration_ms = entry.created_at_ms > now ? 0 : now - entry.created_at_ms;
    entry.status_code = kClientClosedStatus;
    if (!entry.error) entry.error = std::string(kRuntimeStoppedError);
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.created_at_ms > b.created_at_ms; });
  if (entries.size() > kRequestLogLimit) entries.resize(kRequestLogLimit);
  std::lock_guard lock(mutex_);
  list_.assign(entries.begin(), entries.end());
}

}  // namespace zelm::target_route
