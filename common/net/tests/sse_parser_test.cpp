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
  SseParser lines(SseLimits{.max_line_bytes = 16, .max_event_bytes = 1024});
  std::vector<SseEvent> events;
  EXPECT_TRUE(lines.feed("data: 0123456789\n", events));
  auto failed = lines.feed("data: 0123456789abcdef", events);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "server-sent event line exceeds 16 bytes");
  // Once failed, it stays failed.
  EXPECT_FALSE(lines.feed("\n\n", events));

  SseParser whole_events(SseLimits{.max_line_bytes = 64, .max_event_bytes = 20});
  EXPECT_TRUE(whole_events.feed("data: 0123456789\n", events));
  failed = whole_events.feed("data: 0123456789\n", events);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "server-sent event exceeds 20 bytes");
  EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace zazava::net
