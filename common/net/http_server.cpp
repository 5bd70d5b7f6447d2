#include "common/net/http_server.h"

#include "common/net/event_stream.h"
#include "common/net/request_context.h"
#include "common/net/websocket.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/chunk_encode.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <sys/socket.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <optional>
#include <unordered_set>

namespace zazava::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

namespace {

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);
// Time a client has to close its side after an answer that ends the
// connection while it may still be sending.
constexpr auto kLingerTime = std::chrono::seconds(1);
// Room the read buffer gets while a body arrives: each read takes up to this
// much from the socket (Beast asks for no more than 64 KiB per read). Heads
// are read with the small buffer an idle connection keeps.
constexpr std::size_t kBodyReadBytes = 64 * 1024;
constexpr std::string_view kContinueAnswer = "HTTP/1.1 100 Continue\r\n\r\n";

void set_close_on_exec(int fd) {
  const int flags = ::fcntl(fd, F_GETFD);
  if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

// The answer to a head the parser refused, or none when the client simply
// went away or fell silent (nobody to tell).
std::optional<http::status> refusal_for_head_error(const boost::system::error_code& ec) {
  if (ec.category() != http::make_error_code(http::error::header_limit).category()) {
    return std::nullopt;
  }
  switch (static_cast<http::error>(ec.value())) {
    case http::error::end_of_stream:
    case http::error::partial_message:
      return std::nullopt;
    case http::error::header_limit:
    case http::error::buffer_overflow:
      return http::status::request_header_fields_too_large;
    default:
      return http::status::bad_request;
  }
}

// Framing the parser lets through but that two readers could take in two
// ways: a length given twice, a length beside a transfer coding, or a
// transfer coding that does not end in "chunked".
bool has_ambiguous_framing(const http::request_parser<http::string_body>& parser) {
  const auto& head = parser.get();
  const auto lengths = head.count(http::field::content_length);
  const bool coded = head.count(http::field::transfer_encoding) > 0;
  return lengths > 1 || (coded && lengths > 0) || (coded && !parser.chunked());
}

}  // namespace

namespace detail {

class Connection;

class ServerCore : public std::enable_shared_from_this<ServerCore> {
 public:
  ServerCore(asio::any_io_executor executor, std::shared_ptr<const Application> app,
             ServerOptions options)
      : executor_(executor),
        strand_(asio::make_strand(executor)),
        app_(std::move(app)),
        options_(options),
        grace_timer_(strand_),
        done_(executor, 0) {}

  std::expected<void, std::error_code> listen(const tcp::endpoint& endpoint) {
    boost::system::error_code ec;
    tcp::acceptor acceptor(strand_);
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) set_close_on_exec(acceptor.native_handle());
    if (!ec && endpoint.address().is_v6()) acceptor.set_option(asio::ip::v6_only(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(options_.listen_backlog, ec);
    if (ec) return std::unexpected(std::error_code(ec.value(), std::system_category()));
    acceptors_.push_back(std::move(acceptor));
    return {};
  }

  std::vector<tcp::endpoint> local_endpoints() const {
    std::vector<tcp::endpoint> result;
    for (const auto& acceptor : acceptors_) {
      boost::system::error_code ec;
      auto endpoint = acceptor.local_endpoint(ec);
      if (!ec) result.push_back(endpoint);
    }
    return result;
  }

  void start() {
    for (auto& acceptor : acceptors_) {
      asio::co_spawn(strand_, accept_loop(shared_from_this(), acceptor), asio::detached);
    }
  }

  void request_stop(bool graceful) {
    asio::post(strand_, [self = shared_from_this(), graceful] { self->begin_stop(graceful); });
  }

  asio::awaitable<void> wait_stopped() {
    // Closing the channel is the "stopped" signal: a receive on it completes
    // at once afterwards, from any thread.
    co_await done_.async_receive(kTuple);
  }

  bool stopping() const noexcept { return stopping_.load(); }
  const Application& app() const noexcept { return *app_; }
  const ServerOptions& options() const noexcept { return options_; }
  std::size_t open_connections() const {
    std::lock_guard lock(mutex_);
    return connections_.size();
  }

  void unregister(const std::shared_ptr<Connection>& connection) {
    {
      std::lock_guard lock(mutex_);
      connections_.erase(connection);
    }
    asio::post(strand_, [self = shared_from_this()] { self->finish_if_drained(); });
  }

 private:
  enum class State { kRunning, kStopping, kStopped };

  static asio::awaitable<void> accept_loop(std::shared_ptr<ServerCore> self,
                                           tcp::acceptor& acceptor);
  void begin_stop(bool graceful);
  void close_all_connections(bool graceful);
  void finish_if_drained() {
    if (state_ != State::kStopping) return;
    if (open_connections() == 0) finish();
  }
  void finish() {
    if (state_ == State::kStopped) return;
    state_ = State::kStopped;
    grace_timer_.cancel();
    done_.close();
  }

  asio::any_io_executor executor_;
  asio::strand<asio::any_io_executor> strand_;
  std::shared_ptr<const Application> app_;
  ServerOptions options_;
  std::vector<tcp::acceptor> acceptors_;
  asio::steady_timer grace_timer_;
  asio::experimental::concurrent_channel<void(boost::system::error_code)> done_;
  State state_ = State::kRunning;  // on strand_
  std::atomic<bool> stopping_{false};

  mutable std::mutex mutex_;
  std::unordered_set<std::shared_ptr<Connection>> connections_;

  friend class Connection;
};

// One client connection: reads requests one after another, hands each to the
// application and writes its answer.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(std::shared_ptr<ServerCore> core, tcp::socket socket)
      : core_(std::move(core)), stream_(std::move(socket)) {}

  void start() {
    asio::co_spawn(stream_.get_executor(), session(shared_from_this()),
                   asio::bind_cancellation_slot(cancel_.slot(), asio::detached));
  }

  // Closes the connection if it waits for its next request; a busy one ends
  // after its current answer, and a streamed answer is asked to end now. A
  // WebSocket is never idle in that sense and is closed at once.
  void close_if_idle() {
    asio::post(stream_.get_executor(), [self = shared_from_this()] {
      if (self->idle_ || self->upgraded_) {
        self->close_now_on_strand();
      } else if (self->active_stream_) {
        self->active_stream_->request_end();
      }
    });
  }

  void close_now() {
    asio::post(stream_.get_executor(),
               [self = shared_from_this()] { self->close_now_on_strand(); });
  }

 private:
  // Body reads for the handler of the current request.
  class BodyFromConnection final : public BodySource {
   public:
    explicit BodyFromConnection(Connection& connection) : connection_(connection) {}
    asio::awaitable<std::expected<std::string, BodyReadError>> read(std::uint64_t limit) override {
      return connection_.read_body(limit);
    }

   private:
    Connection& connection_;
  };

  // From outside the session: also cancels what the session waits for (a
  // handler's upstream call, a stream's next frame).
  void close_now_on_strand() {
    if (closed_) return;
    if (active_stream_) active_stream_->close_reader();
    cancel_.emit(asio::cancellation_type::terminal);
    close_socket();
  }

  void close_socket() {
    if (closed_) return;
    closed_ = true;
    boost::system::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
  }

  // Once a request's body is in (or it has none), the client has nothing to
  // send until the answer is out, so a readable socket means it has closed
  // the connection (or sent its next request early). A client that has left
  // ends the request: what the handler waits for is cancelled, a streamed
  // answer's producer is told, and the log can say so.
  void watch_for_hangup();
  void on_readable(std::uint64_t watch, boost::system::error_code ec);
  void stop_watching();

  asio::awaitable<std::expected<std::string, BodyReadError>> read_body(std::uint64_t limit);
  asio::awaitable<std::expected<std::string, BodyReadError>> read_body_from_wire(
      std::uint64_t limit, std::chrono::milliseconds timeout);
  bool client_awaits_continue() const;
  bool unread_body_can_be_skipped() const;
  asio::awaitable<bool> skip_unread_body();
  asio::awaitable<bool> write_response(Response& response, bool keep_alive);
  asio::awaitable<void> refuse_head(http::status status);
  asio::awaitable<void> linger_close();
  asio::awaitable<void> run_websocket(const Upgrade& upgrade);

  static asio::awaitable<void> session(std::shared_ptr<Connection> self);

  std::shared_ptr<ServerCore> core_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  asio::cancellation_signal cancel_;
  std::shared_ptr<EventStream> active_stream_;
  asio::cancellation_signal watch_cancel_;
  std::uint64_t watch_ = 0;  // the current watch; 0 when none runs
  std::uint64_t watches_started_ = 0;
  std::atomic<bool> client_gone_{false};
  bool idle_ = true;
  bool upgraded_ = false;
  bool closed_ = false;
  bool body_failed_ = false;
  bool continue_sent_ = false;
};

asio::awaitable<std::expected<std::string, BodyReadError>> Connection::read_body(
    std::uint64_t limit) {
  auto& parser = *parser_;
  if (parser.is_done()) co_return std::move(parser.get().body());
  if (const auto length = parser.content_length(); length && *length > limit) {
    co_return std::unexpected(
        BodyReadError{BodyReadError::Kind::kDeclaredTooLarge, *length, limit, {}});
  }
  // The request passed every check that runs on its head: a client that
  // holds its body back until told to go on is told now.
  if (client_awaits_continue() && !continue_sent_) {
    continue_sent_ = true;
    stream_.expires_after(core_->options().write_timeout);
    auto [ec, written] = co_await asio::async_write(stream_, asio::buffer(kContinueAnswer), kTuple);
    stream_.expires_never();
    if (ec) {
      body_failed_ = true;
      co_return std::unexpected(BodyReadError{BodyReadError::Kind::kIo, 0, limit, ec.message()});
    }
  }
  co_return co_await read_body_from_wire(limit, core_->options().body_timeout);
}

asio::awaitable<std::expected<std::string, BodyReadError>> Connection::read_body_from_wire(
    std::uint64_t limit, std::chrono::milliseconds timeout) {
  auto& parser = *parser_;
  parser.body_limit(limit);
  buffer_.reserve(kBodyReadBytes);
  stream_.expires_after(timeout);
  auto [ec, ignored] = co_await http::async_read(stream_, buffer_, parser, kTuple);
  stream_.expires_never();
  if (ec) {
    body_failed_ = true;
    if (ec == http::error::body_limit) {
      co_return std::unexpected(BodyReadError{BodyReadError::Kind::kExceeded, 0, limit, {}});
    }
    co_return std::unexpected(BodyReadError{BodyReadError::Kind::kIo, 0, limit, ec.message()});
  }
  if (!idle_) watch_for_hangup();
  co_return std::move(parser.get().body());
}

void Connection::watch_for_hangup() {
  if (watch_ != 0 || closed_) return;
  watch_ = ++watches_started_;
  stream_.socket().async_wait(
      tcp::socket::wait_read,
      asio::bind_cancellation_slot(
          watch_cancel_.slot(),
          asio::bind_executor(stream_.get_executor(), [self = shared_from_this(), watch = watch_](
                                                          boost::system::error_code ec) {
            self->on_readable(watch, ec);
          })));
}

void Connection::on_readable(std::uint64_t watch, boost::system::error_code ec) {
  if (watch != watch_ || closed_) return;  // a watch that was stopped meanwhile
  watch_ = 0;
  if (ec) return;
  char byte = 0;
  const auto peeked = ::recv(stream_.socket().native_handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  if (peeked > 0) return;  // bytes of a next request: the client is still there
  if (peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
    watch_for_hangup();
    return;
  }
  client_gone_.store(true);
  close_now_on_strand();
}

void Connection::stop_watching() {
  if (watch_ == 0) return;
  watch_ = 0;
  watch_cancel_.emit(asio::cancellation_type::all);
}

// An HTTP/1.0 client knows no interim answers: its expectation is ignored.
bool Connection::client_awaits_continue() const {
  const auto& head = parser_->get();
  const auto expect = head.find(http::field::expect);
  return head.version() >= 11 && expect != head.end() &&
         beast::iequals(expect->value(), "100-continue");
}

// A body the handler left unread is skipped after the answer, so that the
// connection can serve the next request. Only a small one, from a client
// that is sending it anyway (not one still waiting for "100 Continue").
bool Connection::unread_body_can_be_skipped() const {
  if (body_failed_) return false;
  if (client_awaits_continue() && !continue_sent_) return false;
  const auto length = parser_->content_length();
  return !length || *length <= core_->options().max_discarded_body_bytes;
}

asio::awaitable<bool> Connection::skip_unread_body() {
  // The answer is out: the client gets the time an idle connection has,
  // not the time a handler waits for a body.
  auto body = co_await read_body_from_wire(core_->options().max_discarded_body_bytes,
                                           core_->options().keep_alive_timeout);
  co_return body.has_value();
}

asio::awaitable<bool> Connection::write_response(Response& response, bool keep_alive) {
  auto& message = response.message;
  message.version(11);
  message.keep_alive(keep_alive);
  const auto write_timeout = core_->options().write_timeout;
  if (!response.stream) {
    message.prepare_payload();
    stream_.expires_after(write_timeout);
    auto [ec, written] = co_await http::async_write(stream_, message, kTuple);
    stream_.expires_never();
    co_return !ec;
  }

  // Streamed answer: the head with a chunked body, then one chunk per frame.
  http::response<http::empty_body> head;
  head.result(message.result());
  head.version(11);
  for (const auto& field : message.base())
    head.set(field.name_string(), field.value());
  head.keep_alive(keep_alive);
  head.chunked(true);
  active_stream_ = response.stream;
  if (core_->stopping()) active_stream_->request_end();
  http::response_serializer<http::empty_body> serializer(head);
  stream_.expires_after(write_timeout);
  auto [head_ec, head_written] = co_await http::async_write_header(stream_, serializer, kTuple);
  bool ok = !head_ec;
  while (ok) {
    stream_.expires_never();
    auto frame = co_await response.stream->next();
    stream_.expires_after(write_timeout);
    if (!frame) {
      auto [ec, n] = co_await asio::async_write(stream_, http::make_chunk_last(), kTuple);
      ok = !ec;
      break;
    }
    if (frame->empty()) continue;
    auto [ec, n] =
        co_await asio::async_write(stream_, http::make_chunk(asio::buffer(*frame)), kTuple);
    ok = !ec;
  }
  stream_.expires_never();
  response.stream->close_reader();
  active_stream_.reset();
  co_return ok;
}

// A head that cannot be served is answered before the connection closes, so
// that the client learns why.
asio::awaitable<void> Connection::refuse_head(http::status status) {
  auto response = make_text_response(status, std::string(http::obsolete_reason(status)));
  if (co_await write_response(response, false)) co_await linger_close();
}

// Closing a socket with unread input makes the kernel send a reset, which
// can destroy the answer before the client reads it. Stop sending, then read
// and drop what the client still sends for a short while before closing.
asio::awaitable<void> Connection::linger_close() {
  boost::system::error_code ec;
  stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
  if (ec) co_return;
  std::array<char, 16 * 1024> scratch;
  stream_.expires_after(kLingerTime);
  for (;;) {
    auto [read_ec, n] = co_await stream_.async_read_some(asio::buffer(scratch), kTuple);
    if (read_ec) break;
  }
  stream_.expires_never();
}

// The request was accepted as a WebSocket: finish the handshake and hand the
// connection to the session until it returns.
asio::awaitable<void> Connection::run_websocket(const Upgrade& upgrade) {
  namespace websocket = beast::websocket;
  upgraded_ = true;
  WebSocket ws(stream_);
  const auto& options = upgrade.options();
  ws.read_message_max(options.max_message_bytes);
  websocket::stream_base::timeout timeouts{};
  timeouts.handshake_timeout = options.handshake_timeout;
  timeouts.idle_timeout = options.idle_timeout;
  timeouts.keep_alive_pings = true;
  ws.set_option(timeouts);
  auto [accept_ec] = co_await ws.async_accept(parser_->get(), kTuple);
  if (accept_ec || closed_) co_return;
  try {
    co_await upgrade.session()(ws);
  } catch (const std::exception& error) {
    if (!closed_) spdlog::error("WebSocket session failed: {}", error.what());
  }
  if (!closed_ && ws.is_open()) {
    // The peer may already be gone; nothing more to do either way.
    (void)co_await ws.async_close(websocket::close_code::normal, kTuple);
  }
}

asio::awaitable<void> Connection::session(std::shared_ptr<Connection> self) {
  // However the session ends (a cancelled connection's next wait throws),
  // the socket is closed and the server counts the connection out.
  struct Ended {
    std::shared_ptr<Connection> connection;
    ~Ended() {
      connection->stop_watching();
      connection->close_socket();
      connection->core_->unregister(connection);
    }
  } ended{self};
  const auto& options = self->core_->options();
  std::optional<asio::ip::address> peer;
  {
    boost::system::error_code ec;
    const auto endpoint = self->stream_.socket().remote_endpoint(ec);
    if (!ec) peer = endpoint.address();
  }
  bool first = true;
  while (!self->closed_) {
    self->idle_ = true;
    if (self->core_->stopping()) break;
    self->parser_.emplace();
    self->parser_->header_limit(options.max_header_bytes);
    self->parser_->body_limit(boost::none);  // each reader sets its own limit
    self->body_failed_ = false;
    self->continue_sent_ = false;
    if (self->buffer_.capacity() > kBodyReadBytes / 2 && self->buffer_.size() == 0) {
      self->buffer_.shrink_to_fit();  // an idle connection keeps only a small buffer
    }
    self->stream_.expires_after(first ? options.request_head_timeout : options.keep_alive_timeout);
    first = false;
    auto [read_ec, read_bytes] =
        co_await http::async_read_header(self->stream_, self->buffer_, *self->parser_, kTuple);
    self->stream_.expires_never();
    if (read_ec) {
      if (const auto status = refusal_for_head_error(read_ec); status && !self->closed_) {
        co_await self->refuse_head(*status);
      }
      break;
    }
    self->idle_ = false;
    if (has_ambiguous_framing(*self->parser_)) {
      co_await self->refuse_head(http::status::bad_request);
      break;
    }

    BodyFromConnection body_source(*self);
    RequestContext ctx(self->parser_->get().base(), peer, &body_source);
    ctx.watch_client(&self->client_gone_);
    if (self->parser_->is_done()) self->watch_for_hangup();
    Response response;
    try {
      Outcome outcome = co_await self->core_->app().handle(ctx);
      response = outcome ? std::move(*outcome) : std::move(outcome.error().response);
    } catch (const std::exception& error) {
      if (self->closed_) break;  // cut off by a stop: nobody is waiting
      spdlog::error("HTTP handler for {} {} failed: {}", ctx.method_text(), ctx.path(),
                    error.what());
      response = make_text_response(http::status::internal_server_error, "Internal Server Error");
    }
    if (self->closed_) break;

    if (response.upgrade) {
      self->stop_watching();  // the WebSocket reads the socket from now on
      if (beast::websocket::is_upgrade(self->parser_->get())) {
        co_await self->run_websocket(*response.upgrade);
        break;
      }
      response = make_text_response(http::status::upgrade_required, "Upgrade Required");
      response.message.set(http::field::upgrade, "websocket");
    }

    // The answer never waits for a body the handler did not read: a refused
    // request is answered at once, however slowly its body arrives.
    bool keep_alive = self->parser_->keep_alive() && !self->core_->stopping();
    const bool body_pending = !self->parser_->is_done();
    if (body_pending && !self->unread_body_can_be_skipped()) keep_alive = false;
    const bool written = co_await self->write_response(response, keep_alive);
    self->stop_watching();
    if (!written) break;
    if (keep_alive && !body_pending) continue;
    if (keep_alive) {
      self->idle_ = true;  // the answer is out: a graceful stop may close now
      if (co_await self->skip_unread_body()) continue;
    }
    if (!self->parser_->is_done()) co_await self->linger_close();
    break;
  }
}

asio::awaitable<void> ServerCore::accept_loop(std::shared_ptr<ServerCore> self,
                                              tcp::acceptor& acceptor) {
  while (self->state_ == State::kRunning) {
    auto [ec, socket] = co_await acceptor.async_accept(asio::make_strand(self->executor_), kTuple);
    if (ec) {
      if (ec == asio::error::operation_aborted || !acceptor.is_open()) co_return;
      continue;  // a failed accept (out of descriptors, reset) must not end the server
    }
    set_close_on_exec(socket.native_handle());
    // Streamed answers are many small writes: without this, Nagle's
    // algorithm holds each one back until the client's delayed ACK (40 ms).
    boost::system::error_code no_delay_ec;
    socket.set_option(tcp::no_delay(true), no_delay_ec);
    if (self->state_ != State::kRunning ||
        self->open_connections() >= self->options_.max_connections) {
      boost::system::error_code ignored;
      socket.close(ignored);
      continue;
    }
    auto connection = std::make_shared<Connection>(self, std::move(socket));
    {
      std::lock_guard lock(self->mutex_);
      self->connections_.insert(connection);
    }
    connection->start();
  }
}

void ServerCore::close_all_connections(bool graceful) {
  std::vector<std::shared_ptr<Connection>> connections;
  {
    std::lock_guard lock(mutex_);
    connections.assign(connections_.begin(), connections_.end());
  }
  for (const auto& connection : connections) {
    if (graceful) {
      connection->close_if_idle();
    } else {
      connection->close_now();
    }
  }
}

void ServerCore::begin_stop(bool graceful) {
  if (state_ == State::kStopped) return;
  if (state_ == State::kRunning) {
    state_ = State::kStopping;
    stopping_.store(true);
    for (auto& acceptor : acceptors_) {
      boost::system::error_code ignored;
      acceptor.close(ignored);
    }
    if (graceful) {
      close_all_connections(true);
      grace_timer_.expires_after(options_.shutdown_timeout);
      grace_timer_.async_wait([self = shared_from_this()](boost::system::error_code ec) {
        if (ec) return;
        // Requests still running after the grace period are cut off; the
        // server counts as stopped even if a handler is slow to notice.
        self->close_all_connections(false);
        self->finish();
      });
    }
  }
  if (!graceful) {
    close_all_connections(false);
    finish();
    return;
  }
  finish_if_drained();
}

}  // namespace detail

asio::awaitable<void> StopHandle::stop(bool graceful) const {
  if (!core_) co_return;
  core_->request_stop(graceful);
  co_await core_->wait_stopped();
}

void StopHandle::request_stop(bool graceful) const {
  if (core_) core_->request_stop(graceful);
}

HttpServer::HttpServer(asio::any_io_executor executor, std::shared_ptr<const Application> app,
                       ServerOptions options)
    : core_(std::make_shared<detail::ServerCore>(std::move(executor), std::move(app), options)) {}

HttpServer::~HttpServer() = default;

std::expected<void, std::error_code> HttpServer::listen(const tcp::endpoint& endpoint) {
  return core_->listen(endpoint);
}

std::vector<tcp::endpoint> HttpServer::local_endpoints() const {
  return core_->local_endpoints();
}

void HttpServer::start() {
  core_->start();
}

StopHandle HttpServer::stop_handle() const {
  return StopHandle(core_);
}

asio::awaitable<void> HttpServer::wait_stopped() const {
  co_await core_->wait_stopped();
}

std::size_t HttpServer::open_connections() const {
  return core_->open_connections();
}

}  // namespace zazava::net
