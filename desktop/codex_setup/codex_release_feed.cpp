#include "desktop/codex_setup/codex_release_feed.h"

#include <fmt/format.h>

#include <boost/beast/http/status.hpp>

#include "common/log/log.h"
#include "desktop/codex_setup/codex_update_log.h"
#include "desktop/codex_setup/codex_version.h"

namespace zazava::codex_setup {

namespace asio = boost::asio;

std::string ReleaseFeedConfig::official_url() const {
  return official_api_base + "/repos/" + std::string(kCodexReleaseRepository) + "/releases/latest";
}

std::string ReleaseFeedConfig::fallback_url() const {
  return fallback_base + "/api/codex/releases/latest";
}

HttpFailure HttpFailure::from_client_error(const net::HttpClientError& error) {
  HttpFailure failure;
  failure.description = error.message;
  failure.causes = error.causes;
  failure.timeout = error.is_timeout();
  failure.connect = error.is_connect();
  return failure;
}

HttpFailure HttpFailure::from_status(unsigned status) {
  HttpFailure failure;
  auto reason =
      boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(status));
  failure.description = fmt::format("HTTP status {} {}", status, std::string_view(reason));
  failure.status = status;
  return failure;
}

std::string describe_http_error(const HttpFailure& failure) {
  std::vector<std::string_view> texts{failure.description};
  for (const auto& cause : failure.causes) {
    if (std::find(texts.begin(), texts.end(), cause) == texts.end()) texts.push_back(cause);
  }
  return fmt::format("{} [timeout={}, connect={}, status={}]", fmt::join(texts, ": "),
                     failure.timeout, failure.connect,
                     failure.status ? std::to_string(*failure.status) : std::string("none"));
}

std::string printable_content_type(const net::HttpClientResponse& response) {
  auto value = response.header("Content-Type");
  if (!value) return "unknown";
  for (char c : *value) {
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return "unknown";
  }
  return std::string(*value);
}

std::string json_parse_failure(std::string_view url, std::string_view reason,
                               const net::HttpClientResponse& response) {
  const std::string text = text::to_valid_utf8(response.body);
  // The first 240 code points: count lead bytes.
  std::size_t end = 0;
  std::size_t chars = 0;
  while (end < text.size()) {
    if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80) {
      if (chars == kJsonErrorPreviewChars) break;
      ++chars;
    }
    ++end;
  }
  return fmt::format("JSON parse failed for {}: {}; content-type={}; bytes={}; preview={}", url,
                     reason, printable_content_type(response), response.body.size(),
                     std::string_view(text).substr(0, end));
}

asio::awaitable<std::expected<net::HttpClientResponse, std::string>> fetch_release_response(
    std::string url, std::chrono::milliseconds timeout, asio::any_io_executor blocking) {
  net::HttpClientRequest request;
  request.url = url;
  request.user_agent = std::string(kReleaseUserAgent);
  request.total_timeout = timeout;
  request.connect_timeout = timeout;
  request.max_body_bytes = kMaxReleaseFeedBody;
  auto response = co_await net::async_http_request(std::move(request), std::move(blocking));
  if (!response) {
    const auto& error = response.error();
    const std::string detail = describe_http_error(HttpFailure::from_client_error(error));
    if (error.head_received) {
      co_return std::unexpected(fmt::format("response body read failed for {}: {}", url, detail));
    }
    co_return std::unexpected(fmt::format("request failed for {}: {}", url, detail));
  }
  if (response->status >= 400 && response->status <= 599) {
    co_return std::unexpected(
        fmt::format("request returned error status for {}: {}", url,
                    describe_http_error(HttpFailure::from_status(response->status))));
  }
  co_return std::move(*response);
}

asio::awaitable<std::expected<std::string, std::string>> fetch_official_codex_release(
    const ReleaseFeedConfig& config, asio::any_io_executor blocking) {
  const std::string url = config.official_url();
  auto release = co_await fetch_release_json<GithubReleaseInfo>(url, kOfficialReleaseTimeout,
                                                                std::move(blocking));
  if (!release) co_return std::unexpected(std::move(release.error()));
  co_return normalize_codex_release_tag(release->tag_name);
}

asio::awaitable<std::expected<std::string, std::string>> fetch_fallback_codex_release(
    const ReleaseFeedConfig& config, asio::any_io_executor blocking) {
  const std::string url = config.fallback_url();
  auto manifest = co_await fetch_release_json<CodexReleaseInfo>(url, kFallbackReleaseTimeout,
                                                                std::move(blocking));
  if (!manifest) co_return std::unexpected(std::move(manifest.error()));
  co_return validate_codex_release_manifest(*manifest);
}

asio::awaitable<std::expected<std::string, std::string>> fetch_latest_codex_release(
    const ReleaseFeedConfig& config, asio::any_io_executor blocking) {
  auto official = co_await fetch_official_codex_release(config, blocking);
  if (official) co_return official;
  codex_update_log()->warn(
      "[zazava codex-update] official release check failed; using Zazava fallback: {}",
      official.error());
  auto fallback = co_await fetch_fallback_codex_release(config, blocking);
  if (fallback) co_return fallback;
  co_return std::unexpected(
      fmt::format("official Codex release check failed: {}; Zazava fallback failed: {}",
                  official.error(), fallback.error()));
}

}  // namespace zazava::codex_setup
