#include "desktop/zelm_client/request_logs.h"

// g++ 12 misreads the frame of long coroutines as a new/delete mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "common/log/log.h"
#include "common/log/secret_redaction.h"
#include "common/text/unicode_text.h"
#include "desktop/zelm_client/sidecar_files.h"
#include "desktop/zelm_client/sidecar_http.h"
#include "desktop/zelm_client/sidecar_start.h"

namespace zazava::zelm_client {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;

constexpr std::string_view kRequestLogsRoute = "/zazava/admin/request-logs";

auto zelm_logger() {
  return log::logger(kZelmLogTarget);
}

// The whole file, none when it does not exist, or the system's reason.
std::expected<std::optional<std::string>, std::string> read_whole_file(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return std::unexpected(std::string(std::strerror(errno)));
  }
  std::string text;
  char buffer[65536];
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      const std::string reason = std::strerror(errno);
      ::close(fd);
      return std::unexpected(reason);
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  if (!text::is_valid_utf8(text)) {
    return std::unexpected(std::string("stream did not contain valid UTF-8"));
  }
  return std::optional<std::string>(std::move(text));
}

std::expected<ZelmRequestLogList, std::string> persisted_request_logs(const ZelmHost* host,
                                                                      std::uint64_t limit) {
  auto state_dir = zelm_state_dir(host->paths);
  if (!state_dir) return std::unexpected(std::move(state_dir.error()));
  return read_persisted_request_logs(*state_dir, limit);
}

asio::awaitable<std::expected<ZelmRequestLogList, std::string>> read_on(const ZelmHost* host,
                                                                        std::uint64_t limit) {
  co_return persisted_request_logs(host, limit);
}

// The live answer, or the failure text to log.
asio::awaitable<std::expected<ZelmRequestLogList, std::string>> live_request_logs(
    const ZelmHost& host, const ZelmSidecarEndpoint& endpoint, std::uint64_t limit) {
  net::HttpClientRequest request;
  request.url = fmt::format("{}{}?limit={}", without_trailing_slashes(endpoint.base_url),
                            kRequestLogsRoute, limit);
  request.total_timeout = host.timings.request_logs;
  request.connect_timeout = host.timings.request_logs;
  auto answer = co_await send_admin_request(host, endpoint, std::move(request));
  if (!answer) {
    co_return std::unexpected(answer.error().not_sent ? answer.error().text
                                                      : log::redact_log_text(answer.error().text));
  }
  if (!is_success(answer->status)) {
    co_return std::unexpected(
        log::redact_log_text(fmt::format("Zelm request logs returned HTTP {}: {}",
                                         status_with_reason(answer->status), answer->body)));
  }
  auto list = json::from_json<ZelmRequestLogList>(answer->body);
  if (!list) {
    co_return std::unexpected(fmt::format("failed to decode Zelm request logs: {}", list.error()));
  }
  co_return std::move(*list);
}

}  // namespace

std::uint64_t effective_request_log_limit(std::optional<std::uint64_t> limit) {
  if (!limit) return kDefaultRequestLogLimit;
  return std::clamp<std::uint64_t>(*limit, 1, kMaxRequestLogLimit);
}

std::expected<ZelmRequestLogList, std::string> read_persisted_request_logs(
    const fs::path& state_dir, std::uint64_t limit) {
  const fs::path path = state_dir / kRequestLogsFile;
  const std::string shown = text::to_valid_utf8(path.string());
  auto text = read_whole_file(path);
  if (!text) {
    return std::unexpected(
        fmt::format("failed to read Zelm request logs `{}`: {}", shown, text.error()));
  }
  if (!*text) return ZelmRequestLogList{};
  auto persisted = json::from_json<PersistedZelmRequestLogs>(**text);
  if (!persisted) {
    return std::unexpected(
        fmt::format("failed to decode Zelm request logs `{}`: {}", shown, persisted.error()));
  }
  if (persisted->schema_version != 1) {
    zelm_logger()->warn("[Zelm diagnostics] ignored unsupported request log schema {} from `{}`",
                        persisted->schema_version, shown);
    return ZelmRequestLogList{};
  }
  auto& entries = persisted->entries;
  std::erase_if(entries, [](const ZelmRequestLog& entry) {
    return text::trim_white_space(entry.id).empty() ||
           text::trim_white_space(entry.target_id).empty();
  });
  std::ranges::stable_sort(entries, std::greater<>{}, &ZelmRequestLog::created_at_ms);
  ZelmRequestLogList list;
  list.total = entries.size();
  if (entries.size() > limit) entries.resize(limit);
  list.items = std::move(entries);
  return list;
}

asio::awaitable<std::expected<ZelmRequestLogList, std::string>> list_zelm_request_logs(
    const ZelmHost& host, std::optional<std::uint64_t> limit) {
  const auto effective = effective_request_log_limit(limit);
  if (auto endpoint = recorded_endpoint(host, true)) {
    auto live = co_await live_request_logs(host, *endpoint, effective);
    if (live) co_return live;
    zelm_logger()->warn(
        "[Zelm diagnostics] live request log query failed; falling back to persisted logs: {}",
        live.error());
  }
  co_return co_await asio::co_spawn(host.blocking, read_on(&host, effective), asio::use_awaitable);
}

}  // namespace zazava::zelm_client
