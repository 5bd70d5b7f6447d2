#pragma once

// The log of requests that reach a target through the per-target Responses
// route: one entry per accepted request, newest first, at most 500, mirrored
// to request-logs.json (readable by the user alone) after completions.
//
// The file is rewritten whole, so a write per completion would cost 500
// entries per request. Completions only mark the log dirty instead; one
// writer thread writes the newest snapshot at most once per second, so a
// burst of any size costs one write per second and nothing is left queued
// behind it. A crash loses at most the last second; the owner writes the
// file once more at a clean stop, and so does the destructor.

#include "common/json/record.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zelm::target_route {

inline constexpr std::size_t kRequestLogLimit = 500;
inline constexpr std::size_t kRequestLogErrorChars = 800;
inline constexpr std::uint16_t kClientClosedStatus = 499;
// The error of an entry whose request the runtime did not finish: closed at
// the next start, or a streamed answer ended because the runtime stopped
// (logged with kRuntimeStoppedStatus then).
inline constexpr std::string_view kRuntimeStoppedError =
    "Zelm runtime stopped before request completion";
inline constexpr std::uint16_t kRuntimeStoppedStatus = 503;
// The error of a request whose agent left before the answer began.
inline constexpr std::string_view kClientGoneBeforeAnswer = "client disconnected before response";

struct ZazavaRequestLog {
  std::string id;
  std::string target_id;
  std::optional<std::string> supplier_id;
  std::string provider_type;
  std::string requested_model;
  std::string routed_model;
  bool stream = false;
  std::uint64_t created_at_ms = 0;
  std::optional<std::uint64_t> first_response_ms;
  std::optional<std::uint64_t> completed_at_ms;
  std::optional<std::uint64_t> duration_ms;
  std::optional<std::uint16_t> status_code;
  std::optional<std::string> error;

  bool operator==(const ZazavaRequestLog&) const = default;
};

struct PersistedRequestLogs {
  std::uint32_t schema_version = 1;
  std::vector<ZazavaRequestLog> entries;
};

// What a request keeps of its in-flight entry.
struct RequestLogHandle {
  std::string id;
  std::chrono::steady_clock::time_point started;
};

struct RequestLogFields {
  std::string target_id;
  std::optional<std::string> supplier_id;
  std::string provider_type;
  std::string requested_model;
  std::string routed_model;
  bool stream = false;
};

// The shortest time between two writes of the file by the writer thread.
inline constexpr std::chrono::milliseconds kRequestLogWriteInterval{1000};

class RequestLogStore {
 public:
  explicit RequestLogStore(std::optional<std::filesystem::path> path,
                           std::chrono::milliseconds write_interval = kRequestLogWriteInterval);
  // Stops the writer and writes the file once more if a completion is not
  // in it yet.
  ~RequestLogStore();
  RequestLogStore(const RequestLogStore&) = delete;
  RequestLogStore& operator=(const RequestLogStore&) = delete;

  // Reads the file at start: closes entries left in flight (499), drops
  // entries without id or target, newest first. Never fails; problems are
  // logged and leave the log empty.
  void load();

  RequestLogHandle begin(RequestLogFields fields);
  void mark_first_response(const RequestLogHandle& handle);
  // Only the first completion of an entry counts. Returns true when this
  // call completed it; the writer thread then writes the file soon.
  bool complete(const RequestLogHandle& handle, std::uint16_t status,
                std::optional<std::string_view> error);
  // Writes the whole list to the file now, on the calling thread (no-op
  // without a path). For a clean stop, when nothing may be left unwritten.
  void persist();
  // Number of times the file was written (or a write was tried).
  std::uint64_t writes() const;

  std::vector<ZazavaRequestLog> entries(std::optional<std::size_t> limit = std::nullopt) const;
  std::size_t size() const;
  const std::optional<std::filesystem::path>& path() const { return path_; }

 private:
  void write_loop(std::stop_token stop);
  void write_snapshot_locked();  // write_mutex_ held

  std::optional<std::filesystem::path> path_;
  const std::chrono::milliseconds write_interval_;
  mutable std::mutex mutex_;
  std::mutex write_mutex_;  // taken before mutex_, never after
  std::deque<ZazavaRequestLog> list_;
  // Under mutex_: a completion happened since the last snapshot was taken.
  // This flag is the whole queue between the request threads and the
  // writer: any number of completions make one pending write.
  bool dirty_ = false;
  std::condition_variable_any dirty_changed_;
  std::atomic<std::uint64_t> writes_{0};
  std::jthread writer_;  // last: stopped and joined before the members above go
};

// The error text as it is stored: secrets masked, one line, at most 800
// characters; none when nothing remains.
std::optional<std::string> clean_request_log_error(std::string_view text);

// Milliseconds elapsed since `start`, 0 when negative.
std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point start);

}  // namespace zelm::target_route

template <>
struct zazava::json::RecordTraits<zelm::target_route::ZazavaRequestLog> {
  using L = zelm::target_route::ZazavaRequestLog;
  static constexpr std::string_view name = "ZazavaRequestLog";
  static constexpr auto fields = std::tuple{field("id", &L::id).required(),
                                            field("targetId", &L::target_id).required(),
                                            field("supplierId", &L::supplier_id),
                                            field("providerType", &L::provider_type).required(),
                                            field("requestedModel", &L::requested_model).required(),
                                            field("routedModel", &L::routed_model).required(),
                                            field("stream", &L::stream).required(),
                                            field("createdAtMs", &L::created_at_ms).required(),
                                            field("firstResponseMs", &L::first_response_ms),
                                            field("completedAtMs", &L::completed_at_ms),
                                            field("durationMs", &L::duration_ms),
                                            field("statusCode", &L::status_code),
                                            field("error", &L::error)};
};

template <>
struct zazava::json::RecordTraits<zelm::target_route::PersistedRequestLogs> {
  using P = zelm::target_route::PersistedRequestLogs;
  static constexpr std::string_view name = "PersistedRequestLogs";
  static constexpr auto fields = std::tuple{field("schemaVersion", &P::schema_version).required(),
                                            field("entries", &P::entries).required()};
};
