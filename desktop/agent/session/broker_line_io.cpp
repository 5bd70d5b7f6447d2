#include "desktop/agent/session/broker_line_io.h"

#include <algorithm>

#include <fmt/format.h>

#include <boost/asio/buffers_iterator.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

namespace zazava::agent {

asio::awaitable<std::expected<void, std::string>> write_json_line(asio::ip::tcp::socket& socket,
                                                                  std::string json_text) {
  json_text.push_back('\n');
  boost::system::error_code ec;
  co_await asio::async_write(socket, asio::buffer(json_text),
                             asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return std::unexpected(ec.message());
  co_return std::expected<void, std::string>{};
}

asio::awaitable<std::expected<std::optional<std::string>, std::string>> read_json_line(
    asio::ip::tcp::socket& socket, asio::streambuf& buffer, std::size_t max_bytes) {
  std::size_t scanned = 0;
  while (true) {
    const auto data = buffer.data();
    const auto begin = asio::buffers_begin(data);
    const auto end = asio::buffers_end(data);
    const auto newline = std::find(begin + static_cast<std::ptrdiff_t>(scanned), end, '\n');
    if (newline != end) {
      const auto length = static_cast<std::size_t>(newline - begin);
      if (length > max_bytes) break;
      std::string line(begin, newline);
      buffer.consume(length + 1);
      co_return std::optional<std::string>(std::move(line));
    }
    scanned = buffer.size();
    if (scanned > max_bytes) break;
    boost::system::error_code ec;
    const std::size_t n = co_await socket.async_read_some(
        buffer.prepare(kBrokerReadBufferBytes), asio::redirect_error(asio::use_awaitable, ec));
    buffer.commit(n);
    if (ec == asio::error::eof) {
      if (buffer.size() == 0) co_return std::optional<std::string>();
      if (buffer.size() > max_bytes) break;
      std::string line(asio::buffers_begin(buffer.data()), asio::buffers_end(buffer.data()));
      buffer.consume(buffer.size());
      co_return std::optional<std::string>(std::move(line));
    }
    if (ec) co_return std::unexpected(ec.message());
  }
  co_return std::unexpected(fmt::format("line exceeds {} bytes", max_bytes));
}

}  // namespace zazava::agent
