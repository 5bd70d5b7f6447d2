#pragma once

// Reading server-sent events (text/event-stream) as they arrive in pieces of
// any size: lines end with CRLF, LF or CR; "event", "data" and "id" fields;
// comments and unknown fields are skipped; a blank line ends an event, which
// is given out when it has data. Lines and events are bounded, so a server
// that never ends a line cannot make the reader grow without limit.
//
// Model suppliers' chat streams are read more leniently where their servers
// differ from the standard (SseOptions): a lone CR inside a line, several
// blanks after "data:", and an oversized event that is dropped while the
// stream goes on.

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

struct SseOptions {
  std::size_t max_line_bytes = 4 * 1024 * 1024;
  std::size_t max_event_bytes = 16 * 1024 * 1024;
  // A line or an event past its bound: the reader fails, or (when set) the
  // event being read is dropped, the rest of the overlong line skipped, and
  // reading goes on with the next line.
  bool drop_oversized_events = false;
  // Whether a CR alone ends a line; when not, only LF does and one CR right
  // before it is dropped.
  bool lone_cr_ends_line = true;
  // Whether a "data" value loses all its leading white space (Unicode
  // White_Space) instead of the one blank after the colon.
  bool trim_data_white_space = false;
};

// How model suppliers' chat streams are read: only LF ends a line, a "data"
// value loses all its leading white space, and an event line (a chunk is
// one line) over 1 MiB is dropped with its event while the stream goes on.
inline constexpr SseOptions kSupplierStreamOptions{.max_line_bytes = 1024 * 1024,
                                                   .max_event_bytes = 1024 * 1024,
                                                   .drop_oversized_events = true,
                                                   .lone_cr_ends_line = false,
                                                   .trim_data_white_space = true};

class SseParser {
 public:
  explicit SseParser(SseOptions options = {}) : options_(options) {}

  // Takes the next bytes of the stream; every event they complete is added
  // to `out`. Fails (and stays failed) when a line or an event passes its
  // bound, unless oversized events are dropped; the text says which.
  std::expected<void, std::string> feed(std::string_view bytes, std::vector<SseEvent>& out);

  // Events dropped for their size so far (with drop_oversized_events).
  std::size_t dropped_events() const noexcept { return dropped_events_; }

  // The stream has ended: a last line without its line break counts, and an
  // event whose closing blank line never came is given out when it has data.
  std::optional<SseEvent> finish();

 private:
  std::expected<void, std::string> consume(std::string_view bytes, std::vector<SseEvent>& out);
  void take_line(std::string_view line, std::vector<SseEvent>& out);
  void dispatch(std::vector<SseEvent>& out);
  // An oversized line or event: fails, or drops the event being read.
  std::expected<void, std::string> overflow(std::string message);
  void clear_event();

  SseOptions options_;
  std::string line_;
  bool after_cr_ = false;
  bool skipping_line_ = false;  // the rest of a dropped overlong line
  std::size_t dropped_events_ = 0;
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
  explicit SseEventReader(HttpBodyStream& stream, SseOptions options = {})
      : stream_(stream), parser_(options) {}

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
