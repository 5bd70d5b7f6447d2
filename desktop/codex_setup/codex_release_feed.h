#pragma once

// The release feed: which is the newest released version of the `codex`
// program. GitHub's REST API is asked first (the latest release of the
// agent's repository); when that fails for any reason the product's own
// release-manifest endpoint is asked. No retry beyond that, no cache.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "common/json/record.h"
#include "common/net/http_client.h"
#include "common/text/unicode_text.h"

namespace zazava::codex_setup {

inline constexpr std::string_view kReleaseUserAgent = "Zazava";
inline constexpr std::chrono::milliseconds kOfficialReleaseTimeout{5'000};
inline constexpr std::chrono::milliseconds kFallbackReleaseTimeout{8'000};
// A release answer is a few kilobytes; anything near this is not one.
inline constexpr std::size_t kMaxReleaseFeedBody = 2 * 1024 * 1024;
inline constexpr std::size_t kJsonErrorPreviewChars = 240;

inline constexpr std::string_view kDefaultOfficialReleaseApi = "https://api.github.com";
inline constexpr std::string_view kDefaultFallbackReleaseHost = "https://zazava.ai";

// Where the two sources live (scheme and host, no trailing "/").
struct ReleaseFeedConfig {
  std::string official_api_base = std::string(kDefaultOfficialReleaseApi);
  std::string fallback_base = std::string(kDefaultFallbackReleaseHost);

  std::string official_url() const;
  std::string fallback_url() const;
};

// The part of GitHub's latest-release answer that the version check reads.
struct GithubReleaseInfo {
  std::string tag_name;
};

// An HTTP failure as the feed's texts describe it.
struct HttpFailure {
  std::string description;
  std::vector<std::string> causes;
  bool timeout = false;
  bool connect = false;
  std::optional<unsigned> status;

  static HttpFailure from_client_error(const net::HttpClientError& error);
  static HttpFailure from_status(unsigned status);
};

// "{texts joined by ": "} [timeout={}, connect={}, status={}]", each text
// once.
std::string describe_http_error(const HttpFailure& failure);

// The Content-Type of a response when it is visible ASCII (and tabs),
// otherwise "unknown".
std::string printable_content_type(const net::HttpClientResponse& response);

// One GET of `url` with the user agent "Zazava", the total time-out and the
// feed's body limit; the body decoded as one T. The error texts name the
// url and the stage that failed.
boost::asio::awaitable<std::expected<net::HttpClientResponse, std::string>> fetch_release_response(
    std::string url, std::chrono::milliseconds timeout, boost::asio::any_io_executor blocking);

std::string json_parse_failure(std::string_view url, std::string_view reason,
                               const net::HttpClientResponse& response);

template <class T>
boost::asio::awaitable<std::expected<T, std::string>> fetch_release_json(
    std::string url, std::chrono::milliseconds timeout, boost::asio::any_io_executor blocking) {
  auto response = co_await fetch_release_response(url, timeout, std::move(blocking));
  if (!response) co_return std::unexpected(std::move(response.error()));
  auto record = json::from_json<T>(response->body);
  if (!record) co_return std::unexpected(json_parse_failure(url, record.error(), *response));
  co_return std::move(*record);
}

boost::asio::awaitable<std::expected<std::string, std::string>> fetch_official_codex_release(
    const ReleaseFeedConfig& config, boost::asio::any_io_executor blocking);
boost::asio::awaitable<std::expected<std::string, std::string>> fetch_fallback_codex_release(
    const ReleaseFeedConfig& config, boost::asio::any_io_executor blocking);

// The newest version text, or "official Codex release check failed: {};
// Zazava fallback failed: {}". A failure of the official source alone is
// logged as a warning.
boost::asio::awaitable<std::expected<std::string, std::string>> fetch_latest_codex_release(
    const ReleaseFeedConfig& config, boost::asio::any_io_executor blocking);

}  // namespace zazava::codex_setup

template <>
struct zazava::json::RecordTraits<zazava::codex_setup::GithubReleaseInfo> {
  using R = zazava::codex_setup::GithubReleaseInfo;
  static constexpr std::string_view name = "GithubReleaseInfo";
  static constexpr auto fields = std::tuple{field("tag_name", &R::tag_name).required()};
};
