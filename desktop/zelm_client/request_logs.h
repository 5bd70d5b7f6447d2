#pragma once

// The requests carried through the sidecar, for the front end: asked of the
// running sidecar first, read from its request-logs.json when it is not
// running or its answer is not usable.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "desktop/zelm_client/request_log_records.h"
#include "desktop/zelm_client/zelm_host.h"

namespace zazava::zelm_client {

inline constexpr std::uint64_t kDefaultRequestLogLimit = 100;
inline constexpr std::uint64_t kMaxRequestLogLimit = 500;
inline constexpr std::string_view kRequestLogsFile = "request-logs.json";

// Absent: 100; 0 counts as 1; above 500 as 500.
std::uint64_t effective_request_log_limit(std::optional<std::uint64_t> limit);

// The file's records: valid ones (id and targetId not blank), newest first
// (stable), at most `limit`, with the number of valid ones as total. A
// missing file is an empty list.
std::expected<ZelmRequestLogList, std::string> read_persisted_request_logs(
    const std::filesystem::path& state_dir, std::uint64_t limit);

boost::asio::awaitable<std::expected<ZelmRequestLogList, std::string>> list_zelm_request_logs(
    const ZelmHost& host, std::optional<std::uint64_t> limit);

}  // namespace zazava::zelm_client
