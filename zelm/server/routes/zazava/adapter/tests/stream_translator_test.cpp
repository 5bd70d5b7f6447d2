#include "zelm/server/routes/zazava/adapter/stream_translator.h"

#include "common/net/sse_parser.h"

#include "zelm/server/routes/zazava/adapter/tests/test_json.h"

#include <gtest/gtest.h>

namespace zelm::target_route {
namespace {

using testing::J;
using testing::S;

struct Event {
  std::string name;
  boost::json::value data;
};

// Runs a translator over upstream byte blocks as the stream task does.
struct StreamRun {
  std::vector<std::pair<std::uint16_t, std::optional<std::string>>> completions;
  std::vector<ReplayPairs> stored;
  std::vector<Event> events;
  std::string wire;

  explicit StreamRun(ToolNameMap names = {})
      : translator("resp_1", "m", std::move(names),
                   StreamHooks{[this](std::uint16_t status, std::optional<std::string> error) {
                                 completions.emplace_back(status, std::move(error));
                               },
                               [this](ReplayPairs pairs) { stored.push_back(std::move(pairs)); }}) {
    translator.start();
    drain();
  }

  // Upstream byte blocks, read by the reader the stream task uses. Blocks
  // may end anywhere, even inside a UTF-8 character.
  void feed(std::string_view bytes) {
    std::vector<::zazava::net::SseEvent> texts;
    EXPECT_TRUE(parser.feed(bytes, texts));
    for (const auto& text : texts) {
      translator.handle_event_text(text.data);
      drain();
      if (translator.finished()) return;
    }
  }
  void end() {
    translator.body_ended();
    drain();
  }

  void drain() {
    for (auto& frame : translator.take_frames()) {
      wire += frame;
      const auto newline = frame.find('\n');
      Event event{frame.substr(7, newline - 7), J(std::string_view(frame).substr(newline + 7))};
      events.push_back(std::move(event));
    }
  }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& event : events)
      out.push_back(event.name);
    return out;
  }
  const Event& last() const { return events.back(); }

  ::zazava::net::SseParser parser{::zazava::net::kSupplierStreamOptions};
  ResponsesStreamTranslator translator;
};

std::string chunk(std::string_view delta, std::string_view finish = "null") {
  return "data: {\"choices\":[{\"index\":0,\"delta\":" + std::string(delta) +
         ",\"finish_reason\":" + std::string(finish) + "}]}\n\n";
}

TEST(StreamTranslator, PlainTextAnswerWithSplitUtf8) {
  StreamRun run;
  // "héllo" with the two bytes of é in different blocks, and CRLF lines.
  const std::string first = chunk(R"({"role":"assistant","content":"h\u00e9"})");
  run.feed("data: {\"choices\":[{\"delta\":{\"content\":\"h\xC3");
  run.feed("\xA9\"}}]}\r\n\r\n");
  run.feed(": keep-alive comment\n\nevent: ignored\n" + chunk(R"({"content":"llo"})"));
  run.feed(chunk(R"({})", R"("stop")"));
  EXPECT_EQ(run.names(),
            (std::vector<std::string>{"response.created", "response.output_item.added",
                                      "response.content_part.added", "response.output_text.delta",
                                      "response.output_text.delta", "response.output_text.done",
                                      "response.content_part.done", "response.output_item.done",
                                      "response.completed", "response.done"}));
  EXPECT_EQ(run.events[3].data.at("delta"), "h\xC3\xA9");
  EXPECT_EQ(run.events[5].data.at("text"), "h\xC3\xA9llo");
  const auto& response = run.events[8].data.at("response");
  EXPECT_EQ(response.at("status"), "completed");
  EXPECT_EQ(response.at("output").at(0).at("content").at(0).at("text"), "h\xC3\xA9llo");
  EXPECT_EQ(run.completions.size(), 1u);
  EXPECT_EQ(run.completions[0].first, 200);
  // Payloads are compact with sorted keys, and no sequence numbers.
  EXPECT_NE(run.wire.find("event: response.output_text.delta\ndata: "
                          "{\"content_index\":0,\"delta\":\"llo\",\"item_id\":\"msg_"),
            std::string::npos);
}

// Lines and bytes as suppliers send them: a CR inside a line, a value split
// over two data lines, blanks before "[DONE]", bytes that are not UTF-8 and
// an event too large to hold, which is dropped while the answer goes on.
TEST(StreamTranslator, SupplierLinesAndBytes) {
  struct Case {
    const char* name;
    std::vector<std::string> blocks;
    std::string text;
    std::size_t dropped = 0;
  };
  const std::string huge = "data: {\"x\":\"" + std::string(1024 * 1024, 'x') + "\"}\n\n";
  const std::vector<Case> cases = {
      {"a CR inside a line does not end it",
       {"data: {\"choices\":\r[{\"delta\":{\"content\":\"a\"}}]}\n\n"},
       "a"},
      {"data lines joined with a line feed",
       {"data: {\"choices\":\ndata: [{\"delta\":{\"content\":\"b\"}}]}\n\n"},
       "b"},
      {"ill-formed UTF-8 becomes U+FFFD",
       {"data: {\"choices\":[{\"delta\":{\"content\":\"c\xFF", "d\"}}]}\n\n"},
       "c\xEF\xBF\xBD"
       "d"},
      {"an oversized event is dropped",
       {huge.substr(0, 300000), huge.substr(300000), chunk(R"({"content":"e"})")},
       "e",
       1},
  };
  for (const auto& c : cases) {
    StreamRun run;
    for (const auto& block : c.blocks)
      run.feed(block);
    run.feed("data: \t  [DONE]\n\n");
    EXPECT_EQ(run.translator.output_text(), c.text) << c.name;
    EXPECT_EQ(run.last().name, "response.done") << c.name;
    EXPECT_EQ(run.parser.dropped_events(), c.dropped) << c.name;
  }
}

TEST(StreamTranslator, ToolCallArgumentsSplitAcrossChunksBeforeAndAfterTheName) {
  StreamRun run;
  run.feed(chunk(R"({"tool_calls":[{"index":0,"function":{"arguments":"{\"cmd\":"}}]})"));
  run.feed(chunk(R"({"tool_calls":[{"index":0,"function":{"arguments":"[\"ls\""}}]})"));
  EXPECT_EQ(run.names().size(), 1u);  // nothing before the name
  run.feed(chunk(
      R"({"tool_calls":[{"index":0,"id":"call_9","function":{"name":"shell","arguments":"]}"}}]})"));
  run.feed(chunk(R"({})", R"("tool_calls")"));
  EXPECT_EQ(run.names(),
            (std::vector<std::string>{
                "response.created", "response.output_tool_call.begin", "response.output_item.added",
                "response.output_tool_call.delta", "response.function_call_arguments.delta",
                "response.output_tool_call.delta", "response.function_call_arguments.delta",
                "response.function_call_arguments.done", "response.output_tool_call.end",
                "response.output_item.done", "response.completed", "response.done"}));
  EXPECT_EQ(run.events[2].data.at("item").at("arguments"), "{\"cmd\":[\"ls\"]}");
  EXPECT_EQ(run.events[3].data.at("delta"), "{\"cmd\":[\"ls\"");
  EXPECT_EQ(run.events[5].data.at("delta"), "]}");
  EXPECT_EQ(
      S(run.events[9].data.at("item")),
      R"({"arguments":"{\"cmd\":[\"ls\"]}","call_id":"call_9","id":"fc_resp_1_0","name":"shell","status":"completed","type":"function_call"})");
}

TEST(StreamTranslator, ReasoningSlotsAndReplayStorage) {
  StreamRun run;
  run.feed(chunk(R"({"reasoning_content":"think "})"));
  run.feed(chunk(R"({"reasoning_content":"hard","content":"ok"})"));
  run.feed(chunk(
      R"({"tool_calls":[{"index":3,"id":"b","function":{"name":"f","arguments":"{}"}},{"index":1,"id":"a","function":{"name":"g"}}]})"));
  run.feed("data: [DONE]\n\n");
  const auto& output =
      run.events[run.events.size() - 2].data.at("response").at("output").as_array();
  ASSERT_EQ(output.size(), 4u);
  EXPECT_EQ(output[0].at("type"), "message");
  EXPECT_EQ(output[1].at("type"), "reasoning");
  EXPECT_EQ(output[1].at("content").at(0).at("text"), "think hard");
  EXPECT_EQ(output[2].at("call_id"), "b");  // started first, keeps the lower output index
  EXPECT_EQ(output[3].at("call_id"), "a");
  // Closing goes by ascending index: a (index 1) before b.
  std::vector<std::string> closed;
  for (const auto& event : run.events) {
    if (event.name == "response.output_tool_call.end")
      closed.emplace_back(event.data.at("call_id").as_string());
  }
  EXPECT_EQ(closed, (std::vector<std::string>{"a", "b"}));
  ASSERT_EQ(run.stored.size(), 1u);
  EXPECT_EQ(run.stored[0], (ReplayPairs{{"a", "think hard"}, {"b", "think hard"}}));
}

TEST(StreamTranslator, CustomToolInputStreamsDecodedText) {
  StreamRun run(ToolNameMap{{"apply_patch", {"apply_patch", std::nullopt, true}}});
  run.feed(chunk(
      R"({"tool_calls":[{"index":0,"id":"c","function":{"name":"apply_patch","arguments":"{\"patch\":\"*** Be"}}]})"));
  run.feed(chunk(R"({"tool_calls":[{"index":0,"function":{"arguments":"gin\\nx\\u00"}}]})"));
  run.feed(chunk(R"({"tool_calls":[{"index":0,"function":{"arguments":"e9\"}"}}]})"));
  run.end();
  std::string streamed;
  for (const auto& event : run.events) {
    if (event.name == "response.custom_tool_call_input.delta")
      streamed += event.data.at("delta").as_string();
    if (event.name == "response.output_item.added") {
      EXPECT_EQ(event.data.at("item").at("input"), "");
    }
    if (event.name == "response.custom_tool_call_input.done") {
      EXPECT_EQ(event.data.at("input"), "*** Begin\nx\xC3\xA9");
    }
  }
  EXPECT_EQ(streamed, "*** Begin\nx\xC3\xA9");
  EXPECT_EQ(run.events.back().data.at("response").at("output").at(0).at("type"),
            "custom_tool_call");
}

TEST(StreamTranslator, FailuresAndIncompleteAnswers) {
  struct Case {
    std::string body;
    std::string_view terminal;
    std::uint16_t status;
    std::optional<std::string> log_error;
  };
  const Case cases[] = {
      {"data: {\"error\":null}\n\n", "response.failed", 502, "null"},
      {"data: {\"error\":{\"message\":\"boom\"},\"choices\":[{\"delta\":{\"content\":\"x\"}}]}\n\n",
       "response.failed", 502, "boom"},
      {"data: {\"error\":{\"error\":{\"message\":\"inner\"}}}\n\n", "response.failed", 502,
       "inner"},
      {"data: {\"error\":{\"code\":1}}\n\n", "response.failed", 502, "{\"code\":1}"},
      {chunk(R"({"content":"x"})", R"("content_filter")"), "response.failed", 502,
       "backend finish_reason=content_filter"},
      {chunk(R"({"content":"x"})", R"("length")"), "response.incomplete", 200,
       "incomplete: length"},
      {"data: not json\n\ndata:[DONE] \n\ndata:[DONE]\n\n", "response.done", 200, std::nullopt},
  };
  for (const auto& c : cases) {
    StreamRun run;
    run.feed(c.body);
    EXPECT_TRUE(run.translator.finished()) << c.body;
    EXPECT_EQ(run.last().name, c.terminal) << c.body;
    ASSERT_EQ(run.completions.size(), 1u);
    EXPECT_EQ(run.completions[0].first, c.status);
    EXPECT_EQ(run.completions[0].second, c.log_error);
  }
  StreamRun length;
  length.feed(chunk(R"({"content":"x"})", R"("length")"));
  EXPECT_EQ(S(length.last().data.at("response").at("incomplete_details")),
            R"({"reason":"length"})");
  StreamRun failed;
  failed.feed(chunk(R"({"content":"x"})"));
  failed.translator.fail("upstream stream idle timeout after 1s; headers: x");
  failed.drain();
  EXPECT_EQ(failed.last().data.at("response").at("output").at(0).at("status"), "failed");
  EXPECT_EQ(failed.events[failed.events.size() - 2].name, "response.output_item.done");
}

TEST(StreamTranslator, UsageAndTerminalEventsHappenOnce) {
  StreamRun run;
  run.feed("data: {\"usage\":{\"prompt_tokens\":3,\"completion_tokens\":2},\"choices\":[]}\n\n");
  run.feed(
      "data: "
      "{\"usage\":null,\"choices\":[{\"delta\":{\"content\":\"a\"},\"finish_reason\":\"stop\"},"
      "{\"delta\":{\"content\":\"late\"},\"finish_reason\":\"stop\"}]}\n\n");
  run.end();
  run.translator.fail("later");
  run.drain();
  EXPECT_EQ(run.last().name, "response.done");
  EXPECT_EQ(run.last().data.at("response").at("usage").at("total_tokens"), 5);
  EXPECT_EQ(run.translator.output_text(), "a");
  EXPECT_EQ(run.completions.size(), 1u);
}

}  // namespace
}  // namespace zelm::target_route
