#include "common/net/sse_parser.h"

#include "common/text/unicode_text.h"

#include <fmt/format.h>

namespace zazava::net {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::expected<void, std::string> SseParser::feed(std::string_view bytes,
                                                 std::vector<SseEvent>& out) {
  if (failed_) return std::unexpected(error_);
  if (at_start_) {
    // The stream may begin with a byte order mark, which may come split.
    const auto wanted = bytes.substr(0, kByteOrderMark.size() - bom_prefix_.size());
    bom_prefix_.append(wanted);
    bytes.remove_prefix(wanted.size());
    if (bom_prefix_.size() < kByteOrderMark.size() && kByteOrderMark.starts_with(bom_prefix_)) {
      return {};
    }
    at_start_ = false;
    std::string start = std::move(bom_prefix_);
    if (start.starts_with(kByteOrderMark)) start.erase(0, kByteOrderMark.size());
    if (auto fed = consume(start, out); !fed) return fed;
  }
  return consume(bytes, out);
}

std::expected<void, std::string> SseParser::consume(std::string_view bytes,
                                                    std::vector<SseEvent>& out) {
  for (const char c : bytes) {
    if (after_cr_) {
      after_cr_ = false;
      if (c == '\n') continue;  // the rest of a CRLF
    }
    const bool line_end = c == '\n' || (c == '\r' && options_.lone_cr_ends_line);
    if (line_end) {
      after_cr_ = (c == '\r');
      if (skipping_line_) {
        skipping_line_ = false;
      } else {
        std::string_view line = line_;
        if (!options_.lone_cr_ends_line && line.ends_with('\r')) line.remove_suffix(1);
        take_line(line, out);
      }
      line_.clear();
      if (failed_) return std::unexpected(error_);
      continue;
    }
    if (skipping_line_) continue;
    line_.push_back(c);
    if (line_.size() > options_.max_line_bytes) {
      line_.clear();
      skipping_line_ = true;
      if (auto kept = overflow(
              fmt::format("server-sent event line exceeds {} bytes", options_.max_line_bytes));
          !kept) {
        return kept;
      }
    }
  }
  return {};
}

std::expected<void, std::string> SseParser::overflow(std::string message) {
  if (options_.drop_oversized_events) {
    clear_event();
    ++dropped_events_;
    return {};
  }
  failed_ = true;
  error_ = std::move(message);
  return std::unexpected(error_);
}

void SseParser::take_line(std::string_view line, std::vector<SseEvent>& out) {
  if (line.empty()) {
    dispatch(out);
    return;
  }
  if (line.front() == ':') return;  // a comment
  std::string_view field = line;
  std::string_view value;
  if (auto colon = line.find(':'); colon != std::string_view::npos) {
    field = line.substr(0, colon);
    value = line.substr(colon + 1);
    if (options_.trim_data_white_space && field == "data") {
      // What trimming leaves starts where the leading white space ends.
      const auto trimmed = text::trim_white_space(value);
      value = trimmed.empty() ? std::string_view() : value.substr(trimmed.data() - value.data());
    } else if (value.starts_with(' ')) {
      value.remove_prefix(1);
    }
  }
  if (field == "event") {
    event_ = value;
  } else if (field == "data") {
    if (has_data_) data_.push_back('\n');
    data_.append(value);
    has_data_ = true;
    if (data_.size() > options_.max_event_bytes) {
      (void)overflow(fmt::format("server-sent event exceeds {} bytes", options_.max_event_bytes));
    }
  } else if (field == "id") {
    if (value.find('\0') == std::string_view::npos) id_ = std::string(value);
  }
  // "retry" and unknown fields: nothing to do for a reader that never
  // reconnects.
}

void SseParser::dispatch(std::vector<SseEvent>& out) {
  if (has_data_) out.push_back(SseEvent{std::move(event_), std::move(data_), id_});
  clear_event();
}

void SseParser::clear_event() {
  event_.clear();
  data_.clear();
  has_data_ = false;
}

std::optional<SseEvent> SseParser::finish() {
  if (failed_) return std::nullopt;
  std::vector<SseEvent> out;
  if (!line_.empty() && !skipping_line_) take_line(line_, out);
  line_.clear();
  dispatch(out);
  if (out.empty()) return std::nullopt;
  return std::move(out.front());
}

boost::asio::awaitable<std::expected<std::optional<SseEvent>, HttpClientError>>
SseEventReader::next() {
  while (ready_.empty() && !ended_) {
    auto piece = co_await stream_.next_chunk();
    if (!piece) co_return std::unexpected(std::move(piece.error()));
    if (!*piece) {
      ended_ = true;
      if (auto last = parser_.finish()) ready_.push_back(std::move(*last));
      break;
    }
    std::vector<SseEvent> events;
    if (auto fed = parser_.feed(**piece, events); !fed) {
      HttpClientError error;
      error.kind = HttpClientError::Kind::too_large;
      error.message = fed.error();
      error.head_received = true;
      stream_.cancel();
      co_return std::unexpected(std::move(error));
    }
    for (auto& event : events)
      ready_.push_back(std::move(event));
  }
  if (ready_.empty()) co_return std::nullopt;
  SseEvent event = std::move(ready_.front());
  ready_.pop_front();
  co_return event;
}

}  // namespace zazava::net
