#include "common/net/websocket_connection.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/channel.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <spdlog/spdlog.h>

#include <vector>

namespace zazava::net {

namespace asio = boost::asio;
namespace beast = boost::beast;

namespace {
constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);
}

std::shared_ptr<WebSocketConnection> WebSocketConnection::create(WebSocket& ws, Limits limits,
                                                                 Joining joining) {
  return std::shared_ptr<WebSocketConnection>(
      new WebSocketConnection(ws, limits, std::move(joining)));
}

WebSocketConnection::WebSocketConnection(WebSocket& ws, Limits limits, Joining joining)
    : ws_(&ws),
      strand_(ws.get_executor()),
      limits_(limits),
      joining_(std::move(joining)),
      queue_(ws.get_executor(), limits.max_queued_messages) {}

bool WebSocketConnection::send(std::string text) {
  if (closing_.load()) return false;
  const std::size_t size = text.size();
  const std::size_t queued = queued_bytes_.fetch_add(size) + size;
  if (queued > limits_.max_queued_bytes ||
      !queue_.try_send(boost::system::error_code{}, std::move(text))) {
    queued_bytes_.fetch_sub(size);
    if (!closing_.load()) {
      spdlog::warn("WebSocket peer does not keep up: {} bytes queued; closing the connection",
                   queued);
      close();
    }
    return false;
  }
  return true;
}

void WebSocketConnection::close() {
  if (closing_.exchange(true)) return;
  asio::post(strand_, [self = shared_from_this()] { self->close_on_strand(); });
}

// Closes the TCP connection under the WebSocket: the pending read and write
// end at once, and no operation outlives run().
void WebSocketConnection::close_on_strand() {
  queue_.close();
  if (!running_) return;
  boost::system::error_code ignored;
  ws_->next_layer().socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  ws_->next_layer().socket().close(ignored);
}

std::string WebSocketConnection::take_ready(std::string first) {
  if (!joining_.join) return first;
  std::vector<std::string> ready;
  std::size_t bytes = first.size();
  ready.push_back(std::move(first));
  bool more = true;
  while (more && bytes < joining_.max_bytes) {
    more = queue_.try_receive([&](boost::system::error_code ec, std::string next) {
      if (ec) return;
      queued_bytes_.fetch_sub(next.size());
      bytes += next.size();
      ready.push_back(std::move(next));
    });
  }
  if (ready.size() == 1) return std::move(ready.front());
  return joining_.join(ready);
}

asio::awaitable<void> WebSocketConnection::write_queue() {
  // A message leaves as one frame in one write; Beast would otherwise cut
  // anything over 4 KB into frames of 4 KB, each a write of its own.
  ws_->auto_fragment(false);
  for (;;) {
    auto [ec, received] = co_await queue_.async_receive(kTuple);
    if (ec) break;
    queued_bytes_.fetch_sub(received.size());
    const std::string message = take_ready(std::move(received));
    ws_->text(true);
    auto [write_ec, written] = co_await ws_->async_write(asio::buffer(message), kTuple);
    if (write_ec) {
      // The connection is broken; make the reader notice too.
      closing_.store(true);
      close_on_strand();
      break;
    }
  }
}

asio::awaitable<void> WebSocketConnection::run(MessageHandler on_message) {
  running_ = true;
  if (closing_.load()) close_on_strand();
  asio::experimental::channel<void(boost::system::error_code)> writer_done(strand_, 1);
  asio::co_spawn(
      strand_, [self = shared_from_this()] { return self->write_queue(); },
      [&writer_done](std::exception_ptr) { writer_done.try_send(boost::system::error_code{}); });

  beast::flat_buffer buffer;
  for (;;) {
    auto [ec, bytes] = co_await ws_->async_read(buffer, kTuple);
    if (ec) break;
    std::string message = beast::buffers_to_string(buffer.data());
    buffer.consume(buffer.size());
    co_await on_message(std::move(message));
  }

  closing_.store(true);
  close_on_strand();
  co_await writer_done.async_receive(kTuple);
  running_ = false;
}

}  // namespace zazava::net
