#pragma once

// The state machine of one streamed answer: upstream Chat Completions chunks
// in, Responses server-sent event frames out. It keeps the whole state of the
// answer (message text, reasoning text, tool calls, output order), decides
// every event, and ends with exactly one terminal event. It does no I/O: the
// stream task feeds it upstream event texts and writes the frames it queues
// into the agent's event channel, in order.

#include "zelm/server/routes/zazava/adapter/response_mapping.h"
#include "zelm/server/routes/zazava/adapter/tool_conversion.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zelm::target_route {

inline constexpr std::string_view kDoneMarker = "data: [DONE]\n\n";

// What the stream reports outside itself: the request log's completion
// (status, error text) and the reasoning texts of its tool calls.
struct StreamHooks {
  std::function<void(std::uint16_t status, std::optional<std::string> error)> complete_request_log;
  std::function<void(ReplayPairs pairs)> remember_reasoning;
};

struct StreamToolCall {
  std::uint64_t index = 0;
  std::string arguments;
  std::string pending_arguments;
  std::optional<std::string> call_id;
  std::optional<std::string> item_id;
  std::optional<std::string> name;
  std::optional<std::string> name_space;
  std::uint64_t emitted_input_len = 0;
  bool started = false;
  bool is_custom = false;

  bool named() const { return name && !name->empty(); }
};

struct ReasoningSlot {
  bool operator==(const ReasoningSlot&) const = default;
};
struct MessageSlot {
  bool operator==(const MessageSlot&) const = default;
};
struct ToolCallSlot {
  std::uint64_t index = 0;
  bool operator==(const ToolCallSlot&) const = default;
};
using OutputSlot = std::variant<ReasoningSlot, MessageSlot, ToolCallSlot>;

// "event: {type}\ndata: {compact sorted JSON}\n\n"; "message" when the
// payload has no string "type".
std::string responses_sse_frame(const boost::json::object& payload);

class ResponsesStreamTranslator {
 public:
  ResponsesStreamTranslator(std::string response_id, std::string model, ToolNameMap tool_names,
                            StreamHooks hooks);

  // Queues "response.created".
  void start();
  // One upstream event's data ("[DONE]" or a chunk's JSON).
  void handle_event_text(std::string_view upstream_text);
  // The upstream body ended: the answer completed.
  void body_ended() { completed(); }
  // The stream failed (time-out, read error, the server stopping):
  // "response.failed"; the request log gets `log_status` (502 when the
  // supplier is to blame).
  void fail(std::string error_text, std::uint16_t log_status = 502) {
    failed(std::move(error_text), log_status);
  }

  bool finished() const { return finished_; }
  // The frames queued since the last call, in order.
  std::vector<std::string> take_frames();

  const std::string& message_item_id() const { return message_item_id_; }
  const std::string& output_text() const { return output_text_; }
  const std::map<std::uint64_t, StreamToolCall>& tool_calls() const { return tool_calls_; }

  // Exposed for tests of the final object.
  boost::json::object build_final_response(std::string_view status) const;

 private:
  void send(const boost::json::object& payload);

  void emit_text_delta(std::string_view text);
  void accumulate_tool_call_delta(const boost::json::array& calls);
  void start_tool_call_item(std::uint64_t index);
  void emit_tool_call_arguments_delta(std::uint64_t index, std::string_view fragment);
  void emit_custom_tool_input_delta(std::uint64_t index);
  void close_output_items();

  void completed();
  void failed(std::string error_text, std::uint16_t log_status = 502);
  void incomplete(std::string_view reason);
  void store_reasoning_replay();
  void apply_content(const boost::json::object& source);

  bool needs_reasoning_slot() const;
  std::optional<std::size_t> slot_position(const OutputSlot& slot) const;
  std::uint64_t output_index(const OutputSlot& slot) const;
  void append_slot(const OutputSlot& slot);
  std::string tool_call_item_id(std::uint64_t index) const;
  std::string tool_call_call_id(std::uint64_t index) const;
  std::string tool_call_name(std::uint64_t index) const;
  std::string custom_tool_call_input(std::uint64_t index) const;
  boost::json::object build_message_item(std::string_view status) const;
  boost::json::object build_tool_call_item(std::uint64_t index, std::string_view status) const;
  boost::json::array build_output_items(std::string_view status) const;
  boost::json::object response_base(std::string_view status) const;

  std::string response_id_;
  std::string model_;
  ToolNameMap tool_names_;
  StreamHooks hooks_;
  std::string message_item_id_;
  std::string reasoning_item_id_;
  std::string output_text_;
  std::string reasoning_text_;
  std::vector<OutputSlot> output_order_;
  std::map<std::uint64_t, StreamToolCall> tool_calls_;
  std::optional<boost::json::value> usage_;
  bool message_started_ = false;
  bool text_part_started_ = false;
  bool finished_ = false;
  std::vector<std::string> frames_;
};

}  // namespace zelm::target_route
