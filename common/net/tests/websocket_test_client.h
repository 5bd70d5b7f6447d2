#pragma once

// A blocking WebSocket client for tests and load programs: one connection,
// its own I/O context, text messages in and out.

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zazava::net::testing {

class WebSocketTestClient {
 public:
  using Headers = std::vector<std::pair<std::string, std::string>>;

  // Connects and performs the handshake for `target` with extra request
  // headers. When the server refuses the upgrade, `refused_status()` holds
  // the HTTP status it answered with and `is_open()` is false.
  WebSocketTestClient(const boost::asio::ip::tcp::endpoint& endpoint, const std::string& target,
                      const Headers& headers = {})
      : ws_(io_) {
    boost::system::error_code ec;
    ws_.next_layer().connect(endpoint, ec);
    if (ec) return;
    ws_.set_option(boost::beast::websocket::stream_base::decorator(
        [headers](boost::beast::websocket::request_type& request) {
          for (const auto& [name, value] : headers)
            request.set(name, value);
        }));
    ws_.read_message_max(256 * 1024 * 1024);
    boost::beast::websocket::response_type response;
    ws_.handshake(response, "127.0.0.1:" + std::to_string(endpoint.port()), target, ec);
    if (ec) {
      refused_status_ = static_cast<int>(response.result_int());
      return;
    }
    open_ = true;
  }

  bool is_open() const { return open_; }
  int refused_status() const { return refused_status_; }

  bool send(const std::string& text) {
    boost::system::error_code ec;
    ws_.text(true);
    ws_.write(boost::asio::buffer(text), ec);
    return !ec;
  }

  // The next message, or none when the connection has ended.
  std::optional<std::string> receive() {
    boost::system::error_code ec;
    buffer_.consume(buffer_.size());
    ws_.read(buffer_, ec);
    if (ec) {
      open_ = false;
      return std::nullopt;
    }
    return boost::beast::buffers_to_string(buffer_.data());
  }

  void close() {
    boost::system::error_code ignored;
    ws_.close(boost::beast::websocket::close_code::normal, ignored);
    open_ = false;
  }

  boost::beast::websocket::stream<boost::asio::ip::tcp::socket>& stream() { return ws_; }

 private:
  boost::asio::io_context io_;
  boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws_;
  boost::beast::flat_buffer buffer_;
  bool open_ = false;
  int refused_status_ = 0;
};

}  // namespace zazava::net::testing
