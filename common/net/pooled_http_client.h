#pragma once

// An HTTP client for programs that talk to the same servers again and again
// (a gateway's upstream calls): every transfer runs on one libcurl multi
// handle driven by the client's own thread, so connections, TLS sessions and
// name lookups are kept and reused between calls. Callers are coroutines on
// any Asio executor; they resume there, never on the client's thread.
//
// Requests are described by HttpClientRequest (http_client.h): time limits,
// body limit, redirects; proxies come from the usual environment variables
// as curl reads them. `on_body` is not used here: read a body piece by piece
// through open_stream instead.
//
//   PooledHttpClient client;
//   auto answer = co_await client.request(std::move(request));   // whole body
//
//   auto stream = co_await client.open_stream(std::move(request));  // head first
//   while (auto piece = co_await stream->next_chunk()) { if (!*piece) break; ... }
//
// A streamed body flows through a bounded queue: when the reader falls behind,
// the transfer pauses and the server is read no faster than the reader reads.

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/net/http_client.h"

namespace zazava::net {

namespace detail {
class CurlMultiLoop;
class PooledTransfer;
}  // namespace detail

struct PooledHttpClientOptions {
  // Connections open at once to one host, and in all (0: no cap); transfers
  // beyond wait for a free connection.
  long max_connections_per_host = 64;
  long max_total_connections = 512;
  // Idle connections kept for reuse, and for how long at most.
  long max_idle_connections = 64;
  std::chrono::seconds max_idle_age{118};
};

// Body pieces queued between the transfer and its reader.
inline constexpr std::size_t kDefaultQueuedBodyChunks = 16;

// The body of a response whose head has arrived. Move-only; dropping it
// before the end cancels the transfer.
class HttpBodyStream {
 public:
  HttpBodyStream(HttpBodyStream&&) noexcept;
  HttpBodyStream& operator=(HttpBodyStream&&) noexcept;
  ~HttpBodyStream();

  unsigned status() const noexcept { return head_.status; }
  const HttpHeaderList& headers() const noexcept { return head_.headers; }
  std::optional<std::string_view> header(std::string_view name) const { return head_.header(name); }

  // The next piece of the body as it arrived, none at its end, or the error
  // that ended the transfer (time limit, body limit, connection lost). A
  // cancelled wait loses nothing: the piece stays for the next call.
  boost::asio::awaitable<std::expected<std::optional<std::string>, HttpClientError>> next_chunk();

  // The rest of the body in one text (an error answer's body, say).
  boost::asio::awaitable<std::expected<std::string, HttpClientError>> read_to_end();

  // Ends the transfer now; later reads give Kind::aborted.
  void cancel();

 private:
  friend class PooledHttpClient;
  HttpBodyStream(std::shared_ptr<detail::PooledTransfer> transfer, HttpClientResponse head);

  std::shared_ptr<detail::PooledTransfer> transfer_;
  HttpClientResponse head_;
  bool ended_ = false;
};

class PooledHttpClient {
 public:
  explicit PooledHttpClient(PooledHttpClientOptions options = {});
  // Ends every transfer still running (their callers get Kind::aborted).
  ~PooledHttpClient();
  PooledHttpClient(const PooledHttpClient&) = delete;
  PooledHttpClient& operator=(const PooledHttpClient&) = delete;

  // The whole exchange, the body kept in memory (up to max_body_bytes). A
  // cancellation of the awaiting coroutine ends the transfer.
  boost::asio::awaitable<HttpClientResult> request(HttpClientRequest request);

  // Completes once the head of the response has arrived (or the exchange has
  // failed before); the body is then read from the stream. At most
  // `queued_chunks` pieces wait for the reader.
  boost::asio::awaitable<std::expected<HttpBodyStream, HttpClientError>> open_stream(
      HttpClientRequest request, std::size_t queued_chunks = kDefaultQueuedBodyChunks);

 private:
  std::shared_ptr<detail::CurlMultiLoop> loop_;
};

}  // namespace zazava::net
