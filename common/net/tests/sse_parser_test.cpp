#include "common/net/sse_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zazava::net {
namespace {

std::vector<SseEvent> parse_whole(std::string_view text) {
  SseParser parser;
  std::vector<SseEvent> events;
  EXPECT_TRUE(parser.feed(text, events));
  if (auto last = parser.finish()) events.push_back(std::move(*last));
  return events;
}

// The same stream fed one byte at a time: pieces may end anywhere, also
// between the CR and LF of a line break or inside a byte order mark.
std::vector<SseEvent> parse_bytewise(std::string_view text) {
  SseParser parser;
  std::vector<SseEvent> events;
  for (char c : text)
    EXPECT_TRUE(parser.feed(std::string_view(&c, 1), events));
  if (auto last = parser.finish()) events.push_back(std::move(*last));
  return events;
}

struct SseCase {
  const char* name;
  std::string stream;
  std::vector<SseEvent> events;
};

TEST(SseParserTest, ReadsEventsWhateverThePieces) {
  const std::vector<SseCase> cases = {
      {"chat chunks and the closing marker",
       "data: {\"a\":1}\n\ndata: {\"a\":2}\n\ndata: [DONE]\n\n",
       {{"", "{\"a\":1}", {}}, {"", "{\"a\":2}", {}}, {"", "[DONE]", {}}}},
      {"named events", "event: response.created\ndata: {}\n\n", {{"response.created", "{}", {}}}},
      {"CRLF and lone CR line breaks",
       "data: one\r\n\r\ndata: two\r\rdata: three\n\n",
       {{"", "one", {}}, {"", "two", {}}, {"", "three", {}}}},
      {"data lines joined, one leading blank removed",
       "data:a\ndata:  b\ndata\n\n",
       {{"", "a\n b\n", {}}}},
      {"comments, retry and unknown fields are skipped",
       ": keep-alive\nretry: 10\nfoo: x\ndata: y\n\n",
       {{"", "y", {}}}},
      {"an event without data is not given out", "event: ping\n\ndata: z\n\n", {{"", "z", {}}}},
      {"ids carry over", "id: 7\ndata: a\n\ndata: b\n\n", {{"", "a", "7"}, {"", "b", "7"}}},
      {"a byte order mark at the start",
       "\xEF\xBB\xBF"
       "data: x\n\n",
       {{"", "x", {}}}},
      {"an unterminated last event still counts",
       "data: a\n\ndata: tail",
       {{"", "a", {}}, {"", "tail", {}}}},
      {"empty stream", "", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_whole(c.stream), c.events) << c.name;
    EXPECT_EQ(parse_bytewise(c.stream), c.events) << c.name << " (byte by byte)";
  }
}

TEST(SseParserTest, BoundsLinesAndEvents) {
  SseParser lines(SseOptions{.max_line_bytes = 16, .max_event_bytes = 1024});
  std::vector<SseEvent> events;
  EXPECT_TRUE(lines.feed("data: 0123456789\n", events));
  auto failed = lines.feed("data: 0123456789abcdef", events);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "server-sent event line exceeds 16 bytes");
  // Once failed, it stays failed.
  EXPECT_FALSE(lines.feed("\n\n", events));

  SseParser whole_events(SseOptions{.max_line_bytes = 64, .max_event_bytes = 20});
  EXPECT_TRUE(whole_events.feed("data: 0123456789\n", events));
  failed = whole_events.feed("data: 0123456789\n", events);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "server-sent event exceeds 20 bytes");
  EXPECT_TRUE(events.empty());
}

// Chat-completions suppliers' streams: only LF ends a line, every leading
// white space of a data value goes, and an oversized event is dropped while
// the stream goes on.
TEST(SseParserTest, LenientChatStreamReading) {
  const SseOptions chat{.max_line_bytes = 24,
                        .max_event_bytes = 40,
                        .drop_oversized_events = true,
                        .lone_cr_ends_line = false,
                        .trim_data_white_space = true};
  const auto parse = [&](std::string_view stream, std::size_t piece) {
    SseParser parser(chat);
    std::vector<SseEvent> events;
    for (std::size_t at = 0; at < stream.size(); at += piece)
      EXPECT_TRUE(parser.feed(stream.substr(at, piece), events));
    return std::pair(events, parser.dropped_events());
  };
  struct Case {
    const char* name;
    std::string stream;
    std::vector<std::string> data;
    std::size_t dropped = 0;
  };
  const std::vector<Case> cases = {
      {"CRLF and LF end lines, a lone CR does not", "data: a\r\n\r\ndata: b\rc\n\n", {"a", "b\rc"}},
      {"all leading white space goes, also tabs and U+00A0",
       "data:   [DONE]\n\ndata:\t\xC2\xA0x \n\n",
       {"[DONE]", "x "}},
      {"an overlong line drops its event; the next one is read",
       "data: 0123456789012345678901234567\ndata: z\n\ndata: ok\n\n",
       {"z", "ok"},
       1},
      {"an oversized event is dropped; the next one is read",
       "data: 0123456789abcdef\ndata: 0123456789abcdef\ndata: 0123456789\n\ndata: ok\n\n",
       {"ok"},
       1},
  };
  for (const auto& c : cases) {
    for (const std::size_t piece : {c.stream.size(), std::size_t{1}, std::size_t{5}}) {
      const auto [events, dropped] = parse(c.stream, piece);
      std::vector<std::string> data;
      for (const auto& event : events)
        data.push_back(event.data);
      EXPECT_EQ(data, c.data) << c.name << " in pieces of " << piece;
      EXPECT_EQ(dropped, c.dropped) << c.name;
    }
  }
}

}  // namespace
}  // namespace zazava::net
