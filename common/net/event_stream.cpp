#include "common/net/event_stream.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

namespace zazava::net {

namespace {
constexpr auto kTupleAwaitable = boost::asio::as_tuple(boost::asio::use_awaitable);
}  // namespace

EventStream::EventStream(boost::asio::any_io_executor executor, std::size_t capacity)
    : channel_(executor, capacity), interrupted_(executor, 0) {}

boost::asio::awaitable<std::optional<std::string>> EventStream::next() {
  for (;;) {
    std::optional<std::string> frame;
    bool ended = false;
    const bool got = channel_.try_receive([&](boost::system::error_code ec, std::string text) {
      if (ec) {
        ended = true;
      } else {
        frame = std::move(text);
      }
    });
    if (got) {
      if (ended) co_return std::nullopt;
      co_return frame;
    }
    // Nothing queued: a writer that went away without closing leaves the
    // flag set before it wakes us, so checking here cannot miss the end.
    if (writer_gone_.load()) co_return std::nullopt;
    auto [ec, text] = co_await channel_.async_receive(kTupleAwaitable);
    if (!ec) co_return std::move(text);
    if (ec == boost::asio::error::eof) co_return std::nullopt;
    if (!channel_.is_open()) co_return std::nullopt;
    // Cancelled by a writer that was dropped: look again.
  }
}

void EventStream::close_reader() {
  // Closing alone completes waiting receivers only: a producer waiting on a
  // full queue is woken by the cancel, and its send reports the client gone.
  channel_.cancel();
  channel_.close();
  interrupt(StreamInterruption::kClientGone);
}

void EventStream::request_end() {
  interrupt(StreamInterruption::kServerStopping);
}

void EventStream::interrupt(StreamInterruption why) {
  (why == StreamInterruption::kClientGone ? client_gone_ : end_requested_).store(true);
  interrupted_.close();
}

EventWriter& EventWriter::operator=(EventWriter&& other) noexcept {
  if (this != &other) {
    abandon();
    stream_ = std::move(other.stream_);
  }
  return *this;
}

EventWriter::~EventWriter() {
  abandon();
}

void EventWriter::abandon() noexcept {
  if (!stream_) return;
  auto stream = std::move(stream_);
  stream->writer_gone_.store(true);
  if (!stream->channel_.try_send(boost::asio::error::eof, std::string())) {
    stream->channel_.cancel();
  }
}

boost::asio::awaitable<bool> EventWriter::send(std::string frame) {
  if (!stream_ || !stream_->channel_.is_open()) co_return false;
  auto [ec] = co_await stream_->channel_.async_send(boost::system::error_code(), std::move(frame),
                                                    kTupleAwaitable);
  co_return !ec;
}

boost::asio::awaitable<void> EventWriter::close() {
  if (!stream_) co_return;
  auto stream = std::move(stream_);
  stream->writer_gone_.store(true);
  if (stream->channel_.is_open()) {
    co_await stream->channel_.async_send(boost::asio::error::eof, std::string(), kTupleAwaitable);
  }
}

boost::asio::awaitable<StreamInterruption> EventWriter::interrupted() {
  const auto why = [this]() -> std::optional<StreamInterruption> {
    if (!stream_ || stream_->client_gone_.load()) return StreamInterruption::kClientGone;
    if (stream_->end_requested_.load()) return StreamInterruption::kServerStopping;
    return std::nullopt;
  };
  // A receive on the closed signal completes at once, so an interruption
  // between the check and the wait is not missed.
  while (!why()) {
    auto [ec] = co_await stream_->interrupted_.async_receive(kTupleAwaitable);
    // The wait itself was cancelled (the producer's other wait won, say).
    if (ec == boost::asio::error::operation_aborted && stream_->interrupted_.is_open())
      throw boost::system::system_error(ec);
  }
  co_return *why();
}

std::pair<EventWriter, std::shared_ptr<EventStream>> make_event_stream(
    boost::asio::any_io_executor executor, std::size_t capacity) {
  auto stream = std::make_shared<EventStream>(std::move(executor), capacity);
  return {EventWriter(stream), stream};
}

Response make_event_stream_response(std::shared_ptr<EventStream> stream) {
  Response response = make_response(http::status::ok, {}, "text/event-stream");
  response.message.set(http::field::cache_control, "no-cache");
  response.stream = std::move(stream);
  return response;
}

std::string format_sse_event(std::string_view event, std::string_view data) {
  std::string frame;
  frame.reserve(event.size() + data.size() + 16);
  if (!event.empty()) {
    frame.append("event: ").append(event).append("\n");
  }
  frame.append("data: ").append(data).append("\n\n");
  return frame;
}

}  // namespace zazava::net
