#include "common/process/line_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/write.hpp>

#include "common/process/tests/test_support.h"

namespace zazava::process {
namespace {

using Stream = asio::posix::stream_descriptor;

// Feeds `input` through a pipe in pieces of `chunk` bytes and collects what
// the reader returns: lines as they are, "<too long>" for overlong lines.
std::vector<std::string> read_all(const std::string& input, std::size_t max_line,
                                  std::size_t chunk) {
  asio::io_context io;
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  Stream reader_end(io, fds[0]), writer_end(io, fds[1]);
  return testing::run_coro(io, [&]() -> asio::awaitable<std::vector<std::string>> {
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
          for (std::size_t i = 0; i < input.size(); i += chunk) {
            co_await asio::async_write(writer_end, asio::buffer(input.substr(i, chunk)),
                                       asio::use_awaitable);
          }
          writer_end.close();
        },
        asio::detached);
    LineReader reader(reader_end, max_line);
    std::vector<std::string> out;
    while (true) {
      auto next = co_await reader.next();
      if (!next) {
        EXPECT_EQ(next.error(), LineReadError::too_long);
        out.push_back("<too long>");
        continue;
      }
      if (!*next) break;
      out.push_back(**next);
    }
    co_return out;
  }());
}

TEST(LineReaderTest, SplitsBoundsAndRecoversWhateverTheChunking) {
  struct Case {
    std::string input;
    std::size_t max;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases{
      {"a\nbb\n", 8, {"a", "bb"}},
      {"a\r\n\nlast", 8, {"a", "", "last"}},
      {"", 8, {}},
      {"12345678\n", 8, {"12345678"}},
      {"123456789\nok\n", 8, {"<too long>", "ok"}},
      {std::string(100, 'x') + "\nok\n" + std::string(30, 'y'),
       8,
       {"<too long>", "ok", "<too long>"}},
  };
  for (const auto& c : cases) {
    for (std::size_t chunk : {1u, 3u, 4096u}) {
      EXPECT_EQ(read_all(c.input, c.max, chunk), c.lines)
          << "input size " << c.input.size() << " chunk " << chunk;
    }
  }
}

}  // namespace
}  // namespace zazava::process
