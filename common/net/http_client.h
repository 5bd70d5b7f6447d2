#pragma once

// An HTTP client over libcurl: one request per call, no connection kept
// between calls. Bodies are bounded (kept in memory up to a limit, or handed
// to a callback piece by piece), the whole exchange has a time limit, only
// http and https are spoken (redirects included), and proxies come from the
// usual environment variables (http_proxy, https_proxy, no_proxy), as curl
// reads them.
//
// The transfer itself blocks a thread: call perform_http_request on a thread
// that may block, or co_await async_http_request, which runs it on the given
// blocking executor and resumes the caller on its own executor.

#include <atomic>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zazava::net {

using HttpHeaderList = std::vector<std::pair<std::string, std::string>>;

inline constexpr std::size_t kDefaultMaxResponseBody = 8 * 1024 * 1024;

struct HttpClientRequest {
  std::string method = "GET";
  std::string url;
  HttpHeaderList headers;
  // Sent for any method but GET and HEAD (curl's POST body path).
  std::optional<std::string> body;
  std::string user_agent;
  // The whole exchange, from connecting until the last body byte.
  std::chrono::milliseconds total_timeout{30'000};
  std::chrono::milliseconds connect_timeout{10'000};
  bool follow_redirects = true;
  long max_redirects = 10;
  // A body kept in memory beyond this ends the transfer ("too large").
  std::size_t max_body_bytes = kDefaultMaxResponseBody;
  // When set, body bytes go here instead of into the response (the limit
  // above still counts them); returning false ends the transfer.
  std::function<bool(std::string_view)> on_body;
};

struct HttpClientResponse {
  unsigned status = 0;
  // Headers of the final response (after redirects), raw bytes as received.
  HttpHeaderList headers;
  std::string body;
  std::string effective_url;

  // The first header of that name (ASCII case-insensitive).
  std::optional<std::string_view> header(std::string_view name) const;
};

struct HttpClientError {
  enum class Kind {
    setup,      // the request could not be prepared (bad URL, no handle)
    connect,    // no connection (resolve, refused, proxy)
    timeout,    // the time limit ran out
    too_large,  // the body passed max_body_bytes
    aborted,    // cancelled, or on_body returned false
    transfer,   // anything else (TLS, protocol, connection lost)
  };
  Kind kind = Kind::transfer;
  // The client's own description of what went wrong.
  std::string message;
  // Underlying causes, innermost last (curl's code text).
  std::vector<std::string> causes;
  // The response head had arrived: the failure happened in the body.
  bool head_received = false;

  bool is_timeout() const { return kind == Kind::timeout; }
  bool is_connect() const { return kind == Kind::connect; }
};

using HttpClientResult = std::expected<HttpClientResponse, HttpClientError>;

// Blocking. `cancel`, when given, is polled during the transfer; setting it
// ends the transfer with Kind::aborted.
HttpClientResult perform_http_request(const HttpClientRequest& request,
                                      const std::atomic<bool>* cancel = nullptr);

// Runs the request on `blocking` and resumes on the caller's executor. A
// cancellation of the awaiting coroutine (terminal) ends the transfer.
boost::asio::awaitable<HttpClientResult> async_http_request(HttpClientRequest request,
                                                            boost::asio::any_io_executor blocking);

}  // namespace zazava::net
