#pragma once

// A blocking HTTP/1.1 client for tests: one connection, requests written as
// raw text so that tests can send what a real client might (odd headers,
// chunked bodies, oversized declarations).

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/dynamic_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>

#include <chrono>
#include <optional>
#include <string>

namespace zazava::net::testing {

class TestClient {
 public:
  explicit TestClient(const boost::asio::ip::tcp::endpoint& endpoint) : socket_(io_) {
    socket_.connect(endpoint);
  }

  // Errors are ignored: a server may answer and close before it has read
  // everything (the answer is still there to read).
  void send_raw(const std::string& text) {
    boost::system::error_code ignored;
    boost::asio::write(socket_, boost::asio::buffer(text), ignored);
  }

  // Reads one response; the status is 0 when the connection ended first or
  // the read time-out (if set) passed.
  boost::beast::http::response<boost::beast::http::string_body> read_response(
      boost::system::error_code* error = nullptr) {
    boost::beast::http::response_parser<boost::beast::http::string_body> parser;
    parser.body_limit(64 * 1024 * 1024);
    boost::system::error_code ec = boost::asio::error::timed_out;
    bool done = false;
    boost::beast::http::async_read(socket_, buffer_, parser,
                                   [&](boost::system::error_code read_ec, std::size_t) {
                                     ec = read_ec;
                                     done = true;
                                   });
    io_.restart();
    if (read_timeout_) {
      io_.run_for(*read_timeout_);
    } else {
      io_.run();
    }
    if (!done) {
      socket_.cancel();
      io_.restart();
      io_.run();
      ec = boost::asio::error::timed_out;
    }
    if (error) *error = ec;
    if (ec) return {};
    return parser.release();
  }

  boost::beast::http::response<boost::beast::http::string_body> request(
      const std::string& method, const std::string& target, const std::string& headers = "",
      const std::string& body = "") {
    std::string text = method + " " + target + " HTTP/1.1\r\nHost: test\r\n" + headers;
    if (!body.empty() || method == "POST" || method == "PUT") {
      text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    text += "\r\n" + body;
    send_raw(text);
    return read_response();
  }

  // Reads of responses give up after `limit`.
  void set_read_timeout(std::chrono::milliseconds limit) { read_timeout_ = limit; }

  // True when the server has closed the connection (reads end of stream).
  bool closed_by_server() {
    boost::system::error_code ec;
    char byte;
    socket_.read_some(boost::asio::buffer(&byte, 1), ec);
    return ec == boost::asio::error::eof || ec == boost::asio::error::connection_reset;
  }

 private:
  boost::asio::io_context io_;
  boost::asio::ip::tcp::socket socket_;
  boost::beast::flat_buffer buffer_;
  std::optional<std::chrono::milliseconds> read_timeout_;
};

}  // namespace zazava::net::testing
