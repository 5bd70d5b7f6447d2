#pragma once

// Reading server-sent events (text/event-stream) as they arrive in pieces of
// any size: lines end with CRLF, LF or CR; "event", "data" and "id" fields;
// comments and unknown fields are skipped; a blank line ends an event, which
// is given out when it has data. Lines and events are bounded, so a server
// that never ends a line cannot make the reader grow without limit.

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <deque>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/net/pooled_http_client.h"

namespace zazava::net {

struct SseEvent {
  std::string event;  // the "event" field; empty for the default "message"
  std::string data;   // the "data" lines joined with "\n"
  std::optional<std::string> id;

  bool operator==(const SseEvent&) const = default;
};

struct SseLimits {
  std::size_t max_line_bytes = 4 * 1024 * 1024;
  std::size_t max_event_bytes = 16 * 1024 * 1024;
};

class SseParser {
 public:
  explicit SseParser(SseLimits limits = {}) : limits_(limits) {}

  // Takes the next bytes of the stream; every event they complete is added
  // to `out`. Fails (and stays failed) when a line or an event passes its
  // limit; the text says which.
  std::expected<void, std::string> feed(std::string_view bytes, std::vector<SseEvent>& out);

  // The stream has ended: a last line without its line break counts, and an
  // event whose closing blank line never came is given out when it has data.
  std::optional<SseEvent> finish();

 private:
  std::expected<void, std::string> consume(std::string_view bytes, std::vector<SseEvent>& out);
  void take_line(std::string_view line, std::vector<SseEvent>& out);
  void dispatch(std::vector<SseEvent>& out);

  SseLimits limits_;
  std::string line_;
  bool after_cr_ = false;
  bool at_start_ = true;
  std::string bom_prefix_;
  bool failed_ = false;
  std::string error_;
  // The event being read.
  std::string event_;
  std::string data_;
  bool has_data_ = false;
  std::optional<std::string> id_;
};

// The events of a streamed response body, one at a time.
class SseEventReader {
 public:
  explicit SseEventReader(HttpBodyStream& stream, SseLimits limits = {})
      : stream_(stream), parser_(limits) {}

  // The next event; none once the body has ended; the body's error, or a
  // too_large error for a line or event past the limits. A cancelled wait
  // loses nothing.
  boost::asio::awaitable<std::expected<std::optional<SseEvent>, HttpClientError>> next();

 private:
  HttpBodyStream& stream_;
  SseParser parser_;
  std::deque<SseEvent> ready_;
  bool ended_ = false;
};

}  // namespace zazava::net
