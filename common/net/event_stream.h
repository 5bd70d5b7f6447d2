#pragma once

#include "common/net/http_types.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zazava::net {

// Why a producer is asked to stop before its own end.
enum class StreamInterruption {
  kClientGone,      // the client closed the connection: nothing more reaches it
  kServerStopping,  // the server is stopping: end the stream now, with the closing
                    // frames its protocol has for a failure
};

// A bounded queue of body frames between a producer task and the server that
// writes them to the client (server-sent events and other streamed answers).
// A full queue makes the producer wait, so a slow client slows the producer
// instead of growing memory.
class EventStream {
 public:
  EventStream(boost::asio::any_io_executor executor, std::size_t capacity);

  // Server side: the next frame, or none when the producer has finished.
  boost::asio::awaitable<std::optional<std::string>> next();
  // Server side: the client is gone; the producer's sends fail from now on.
  void close_reader();
  // Server side: the server is stopping; the frames the producer still sends
  // are written out.
  void request_end();

 private:
  friend class EventWriter;
  using Channel =
      boost::asio::experimental::concurrent_channel<void(boost::system::error_code, std::string)>;
  // Carries nothing: closing it wakes a producer waiting for an interruption.
  using Signal = boost::asio::experimental::concurrent_channel<void(boost::system::error_code)>;

  void interrupt(StreamInterruption why);

  Channel channel_;
  std::atomic<bool> writer_gone_{false};
  Signal interrupted_;
  // Set before interrupted_ closes; the client leaving outranks a stop.
  std::atomic<bool> client_gone_{false};
  std::atomic<bool> end_requested_{false};
};

// The producer's end. Closing it (or dropping it) ends the stream after the
// frames already queued.
class EventWriter {
 public:
  explicit EventWriter(std::shared_ptr<EventStream> stream) : stream_(std::move(stream)) {}
  EventWriter(EventWriter&&) noexcept = default;
  EventWriter& operator=(EventWriter&&) noexcept;
  EventWriter(const EventWriter&) = delete;
  EventWriter& operator=(const EventWriter&) = delete;
  ~EventWriter();

  // Queues one frame, waiting while the queue is full. False when the client
  // has gone away (stop producing then).
  boost::asio::awaitable<bool> send(std::string frame);
  // Ends the stream after the queued frames.
  boost::asio::awaitable<void> close();
  // Completes when the client has gone or the server asks the stream to end,
  // and says which; waits as long as neither happens. A producer that waits
  // for its own source races this with that wait, so that it learns of both
  // without sending anything.
  boost::asio::awaitable<StreamInterruption> interrupted();

 private:
  void abandon() noexcept;
  std::shared_ptr<EventStream> stream_;
};

// A stream of `capacity` frames; the writer goes to the producer task, the
// stream into the response.
std::pair<EventWriter, std::shared_ptr<EventStream>> make_event_stream(
    boost::asio::any_io_executor executor, std::size_t capacity);

// A 200 answer that streams server-sent events from `stream`.
Response make_event_stream_response(std::shared_ptr<EventStream> stream);

// One server-sent event frame: "event: {name}\ndata: {data}\n\n" ("data:"
// alone when `event` is empty).
std::string format_sse_event(std::string_view event, std::string_view data);

}  // namespace zazava::net
