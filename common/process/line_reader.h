#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <utility>

// g++ 12 misreads some coroutine frames as a new/delete mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace zazava::process {

namespace asio = boost::asio;

enum class LineReadError {
  // A line longer than the limit: its bytes are dropped up to the next
  // newline and the reader goes on with the line after it.
  too_long,
  // The stream failed (other than a clean end).
  io_error,
};

// Reads newline-terminated lines from an asynchronous byte stream (a child's
// pipe, a socket) with a bound on the line length, so that a peer cannot make
// us buffer without limit. A trailing "\r" is dropped; a last line without a
// newline is returned at the end of the stream.
template <typename Stream>
class LineReader {
 public:
  LineReader(Stream& stream, std::size_t max_line_bytes)
      : stream_(stream), max_line_(max_line_bytes) {}

  // The next line; nothing at the end of the stream.
  asio::awaitable<std::expected<std::optional<std::string>, LineReadError>> next() {
    while (true) {
      auto pos = buffer_.find('\n', scanned_);
      if (pos != std::string::npos) {
        const bool tail_of_long_line = std::exchange(discarding_, false);
        std::string line = buffer_.substr(0, pos);
        buffer_.erase(0, pos + 1);
        scanned_ = 0;
        if (tail_of_long_line) continue;  // already reported
        if (line.size() > max_line_) co_return std::unexpected(LineReadError::too_long);
        strip_cr(line);
        co_return std::optional<std::string>(std::move(line));
      }
      scanned_ = buffer_.size();
      if (discarding_) {
        buffer_.clear();
        scanned_ = 0;
      } else if (buffer_.size() > max_line_) {
        // Report once, then skip the rest of this line.
        buffer_.clear();
        scanned_ = 0;
        discarding_ = true;
        co_return std::unexpected(LineReadError::too_long);
      }
      if (eof_) {
        if (buffer_.empty()) co_return std::optional<std::string>();
        std::string last = std::move(buffer_);
        buffer_.clear();
        scanned_ = 0;
        strip_cr(last);
        co_return std::optional<std::string>(std::move(last));
      }
      char chunk[16384];
      boost::system::error_code ec;
      std::size_t n = co_await stream_.async_read_some(
          asio::buffer(chunk), asio::redirect_error(asio::use_awaitable, ec));
      buffer_.append(chunk, n);
      if (ec == asio::error::eof) {
        eof_ = true;
      } else if (ec) {
        last_error_ = ec;
        co_return std::unexpected(LineReadError::io_error);
      }
    }
  }

  boost::system::error_code last_error() const { return last_error_; }

 private:
  static void strip_cr(std::string& line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }

  Stream& stream_;
  std::size_t max_line_;
  std::string buffer_;
  std::size_t scanned_ = 0;
  bool discarding_ = false;
  bool eof_ = false;
  boost::system::error_code last_error_;
};

}  // namespace zazava::process

#pragma GCC diagnostic pop
