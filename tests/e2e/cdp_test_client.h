#pragma once

// A small synchronous DevTools client for whole-program tests: lists the
// targets of a browser's debugging port and sends calls to one target.

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/json.hpp>
#include <cstdint>
#include <string>

namespace zazava::e2e {

namespace beast = boost::beast;
namespace asio = boost::asio;

inline boost::json::value http_get_json(std::uint16_t port, const std::string& target) {
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  beast::http::request<beast::http::empty_body> request{beast::http::verb::get, target, 11};
  request.set(beast::http::field::host, "127.0.0.1");
  beast::http::write(socket, request);
  beast::flat_buffer buffer;
  beast::http::response<beast::http::string_body> response;
  beast::http::read(socket, buffer, response);
  return boost::json::parse(response.body());
}

class CdpTarget {
 public:
  CdpTarget(std::uint16_t port, const std::string& path) : ws_(io_) {
    ws_.next_layer().connect({asio::ip::make_address("127.0.0.1"), port});
    ws_.read_message_max(512u * 1024 * 1024);
    ws_.handshake("127.0.0.1:" + std::to_string(port), path);
  }

  // The call's result object; throws on an error answer.
  boost::json::object call(const std::string& method, boost::json::object params = {}) {
    const std::int64_t id = next_id_++;
    ws_.write(asio::buffer(boost::json::serialize(
        boost::json::object{{"id", id}, {"method", method}, {"params", std::move(params)}})));
    while (true) {
      beast::flat_buffer buffer;
      ws_.read(buffer);
      auto message = boost::json::parse(beast::buffers_to_string(buffer.data())).as_object();
      if (!message.contains("id") || message.at("id").as_int64() != id) continue;
      if (message.contains("error")) {
        throw std::runtime_error(method + ": " + boost::json::serialize(message.at("error")));
      }
      return message.at("result").as_object();
    }
  }

 private:
  asio::io_context io_;
  beast::websocket::stream<asio::ip::tcp::socket> ws_;
  std::int64_t next_id_ = 1;
};

}  // namespace zazava::e2e
