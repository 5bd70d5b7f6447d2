#pragma once

// One request the sidecar carried through a registered target, in the JSON
// form both programs share (thirteen keys, absent values as null), and the
// two documents that hold such records: the sidecar's live answer and its
// file request-logs.json.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "common/json/record.h"

namespace zazava::zelm_client {

struct ZelmRequestLog {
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

  bool operator==(const ZelmRequestLog&) const = default;
};

struct ZelmRequestLogList {
  std::vector<ZelmRequestLog> items;
  std::uint64_t total = 0;

  bool operator==(const ZelmRequestLogList&) const = default;
};

struct PersistedZelmRequestLogs {
  std::uint32_t schema_version = 1;
  std::vector<ZelmRequestLog> entries;
};

}  // namespace zazava::zelm_client

template <>
struct zazava::json::RecordTraits<zazava::zelm_client::ZelmRequestLog> {
  using R = zazava::zelm_client::ZelmRequestLog;
  static constexpr std::string_view name = "ZelmRequestLog";
  static constexpr auto fields = std::tuple{
      field("id", &R::id).required(),
      field("targetId", &R::target_id).required(),
      field("supplierId", &R::supplier_id),
      field("providerType", &R::provider_type).required(),
      field("requestedModel", &R::requested_model).required(),
      field("routedModel", &R::routed_model).required(),
      field("stream", &R::stream).required(),
      field("createdAtMs", &R::created_at_ms).required(),
      field("firstResponseMs", &R::first_response_ms),
      field("completedAtMs", &R::completed_at_ms),
      field("durationMs", &R::duration_ms),
      field("statusCode", &R::status_code),
      field("error", &R::error),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::zelm_client::ZelmRequestLogList> {
  using R = zazava::zelm_client::ZelmRequestLogList;
  static constexpr std::string_view name = "ZelmRequestLogList";
  static constexpr auto fields =
      std::tuple{field("items", &R::items).required(), field("total", &R::total).required()};
};

template <>
struct zazava::json::RecordTraits<zazava::zelm_client::PersistedZelmRequestLogs> {
  using R = zazava::zelm_client::PersistedZelmRequestLogs;
  static constexpr std::string_view name = "PersistedZelmRequestLogs";
  static constexpr auto fields = std::tuple{field("schemaVersion", &R::schema_version).required(),
                                            field("entries", &R::entries)};
};
