#pragma once
// Line framing of the workspace session broker's connections, used by both
// ends: one compact JSON value and a line feed per message.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/streambuf.hpp>

#include "common/json/record.h"

namespace zazava::agent {

namespace asio = boost::asio;

// The reader's buffer grows by this much at a time.
inline constexpr std::size_t kBrokerReadBufferBytes = 8192;

// Writes `json_text` and a line feed; the I/O error's text on failure.
asio::awaitable<std::expected<void, std::string>> write_json_line(asio::ip::tcp::socket& socket,
                                                                  std::string json_text);

template <class T>
asio::awaitable<std::expected<void, std::string>> write_json_record_line(
    asio::ip::tcp::socket& socket, const T& record) {
  co_return co_await write_json_line(socket, json::to_json(record));
}

// One line (its line feed removed), or nothing when the peer closed the
// stream before sending a byte. A line longer than `max_bytes` fails with
// "line exceeds N bytes"; `buffer` keeps what follows the line.
asio::awaitable<std::expected<std::optional<std::string>, std::string>> read_json_line(
    asio::ip::tcp::socket& socket, asio::streambuf& buffer, std::size_t max_bytes);

}  // namespace zazava::agent
