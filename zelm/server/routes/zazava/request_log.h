#pragma once

// The log of requests that reach a target through the per-target Responses
// route: one entry per accepted request, newest first, at most 500, mirrored
// to request-logs.json (readable by the user alone) after every completion.

#include "common/json/record.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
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

class RequestLogStore {
 public:
  explicit RequestLogStore(std::optional<std::filesystem::path> path) : path_(std::move(path)) {}

  // Reads the file at start: closes entries left in flight (499), drops
  // entries without id or target, newest first. Never fails; problems are
  // logged and leave the log empty.
  void load();

  RequestLogHandle begin(RequestLogFields fields);
  void mark_first_response(const RequestLogHandle& handle);
  // Only the first completion of an entry counts. Returns true when this
  // call completed it (the caller then persists).
  bool complete(const RequestLogHandle& handle, std::uint16_t status,
                std::optional<std::string_view> error);
  // Writes the whole list to the file (no-op without a path).
  void persist();

  std::vector<ZazavaRequestLog> entries(std::optional<std::size_t> limit = std::nullopt) const;
  std::size_t size() const;
  const std::optional<std::filesystem::path>& path() const { return path_; }

 private:
  std::optional<std::filesystem::path> path_;
  mutable std::mutex mutex_;
  std::mutex write_mutex_;  // taken before mutex_, never after
  std::deque<ZazavaRequestLog> list_;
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
