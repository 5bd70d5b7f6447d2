#pragma once

#include "common/net/http_types.h"

#include <boost/asio/ip/address.hpp>
#include <boost/beast/http/message.hpp>

#include <atomic>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zazava::net {

// Why a request body could not be had.
struct BodyReadError {
  enum class Kind {
    kDeclaredTooLarge,  // Content-Length already exceeds the limit; nothing was read
    kExceeded,          // the body grew past the limit while it was being read
    kIo,                // the peer went away or sent a malformed body
  };
  Kind kind = Kind::kIo;
  std::uint64_t declared_length = 0;  // for kDeclaredTooLarge
  std::uint64_t limit = 0;
  std::string detail;  // for kIo; for logs only
};

// Where the body of a request comes from. The server reads it from the
// connection only when a handler asks for it, so that a layer or a guard can
// refuse a request before any of its body is taken in.
class BodySource {
 public:
  virtual ~BodySource() = default;
  virtual boost::asio::awaitable<std::expected<std::string, BodyReadError>> read(
      std::uint64_t limit) = 0;
};

// A body that is already in memory (tests, and requests replayed in-process).
class FixedBody final : public BodySource {
 public:
  explicit FixedBody(std::string body) : body_(std::move(body)) {}
  boost::asio::awaitable<std::expected<std::string, BodyReadError>> read(
      std::uint64_t limit) override;

 private:
  std::string body_;
};

using PathParams = std::vector<std::pair<std::string, std::string>>;

// One request on its way through the layers to its handler.
class RequestContext {
 public:
  RequestContext(http::request_header<> head, std::optional<boost::asio::ip::address> peer,
                 BodySource* body);

  http::request_header<>& head() noexcept { return head_; }
  const http::request_header<>& head() const noexcept { return head_; }
  http::verb method() const noexcept { return head_.method(); }
  std::string_view method_text() const noexcept { return head_.method_string(); }

  // The request target without its query ("/" when the target is empty).
  std::string_view path() const noexcept { return path_; }
  // The raw query after "?" (empty when there is none).
  std::string_view query() const noexcept { return query_; }

  // First value of a header, when present.
  std::optional<std::string_view> header(std::string_view name) const;
  std::optional<std::string_view> header(http::field name) const;

  // The connection's remote address (none for in-process requests).
  const std::optional<boost::asio::ip::address>& peer() const noexcept { return peer_; }

  // Path parameters filled by the router, by the names in braces.
  std::optional<std::string_view> path_param(std::string_view name) const;
  const PathParams& path_params() const noexcept { return params_; }
  void set_path_params(PathParams params) { params_ = std::move(params); }

  // Reads the whole body, at most `limit` bytes. The first call reads it from
  // the connection; later calls return the same text (or the same error).
  boost::asio::awaitable<std::expected<std::string_view, BodyReadError>> body(std::uint64_t limit);

  bool body_was_read() const noexcept { return body_state_ != BodyState::kUnread; }

  // True once the server has seen the client close the connection while the
  // request was in hand; the server then also cancels what the handler waits
  // for. Always false for in-process requests.
  bool client_gone() const noexcept { return client_gone_ && client_gone_->load(); }
  void watch_client(const std::atomic<bool>* gone) noexcept { client_gone_ = gone; }

  // Frees the text of a body read earlier, for a handler that has taken all
  // it needs from it while its answer may still take long (a stream). A
  // later body() call fails.
  void release_body();

 private:
  enum class BodyState { kUnread, kRead, kFailed, kReleased };

  http::request_header<> head_;
  std::string path_;
  std::string query_;
  std::optional<boost::asio::ip::address> peer_;
  PathParams params_;
  BodySource* body_source_;
  BodyState body_state_ = BodyState::kUnread;
  std::string body_text_;
  BodyReadError body_error_;
  const std::atomic<bool>* client_gone_ = nullptr;
};

}  // namespace zazava::net
