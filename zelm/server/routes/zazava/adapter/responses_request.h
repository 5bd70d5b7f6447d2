#pragma once

// The Responses request of the per-target route, in the loose form the
// route accepts: most members take any JSON value, only `model` is required.

#include "common/json/record.h"
#include "zelm/server/routes/zazava/adapter/adapter_error.h"

#include <boost/json/value.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace zelm::target_route {

struct ZazavaResponsesRequest {
  std::string model;
  std::optional<std::string> instructions;
  std::optional<boost::json::value> input;
  std::optional<std::vector<boost::json::value>> messages;
  std::vector<boost::json::value> tools;
  std::optional<boost::json::value> tool_choice;
  std::optional<bool> parallel_tool_calls;
  std::optional<std::uint32_t> max_output_tokens;
  std::optional<std::uint32_t> max_completion_tokens;
  std::optional<std::uint32_t> max_tokens;
  std::optional<float> temperature;
  std::optional<float> top_p;
  std::optional<float> frequency_penalty;
  std::optional<float> presence_penalty;
  std::optional<boost::json::value> stop;
  std::optional<boost::json::value> reasoning;
  std::optional<std::string> reasoning_effort;
  std::optional<boost::json::value> text;
  std::optional<boost::json::value> response_format;
  std::optional<std::string> user;
  std::optional<std::int64_t> seed;
  std::optional<boost::json::value> logit_bias;
  std::optional<boost::json::value> metadata;
  std::optional<std::string> service_tier;
  std::optional<boost::json::value> stream_options;
  std::optional<bool> store;
  std::optional<bool> stream;
  std::optional<bool> background;
  std::optional<boost::json::value> prompt;
  std::optional<boost::json::value> conversation;
  std::optional<std::string> previous_response_id;

  bool streaming() const { return stream.value_or(false); }
};

// Reads and checks the body of a per-target Responses call: the reader's
// refusal ("invalid_request_json"), then a blank model, missing input,
// background execution and stored prompt references, in that order.
std::expected<ZazavaResponsesRequest, AdapterError> parse_target_responses_request(
    const boost::json::value& body);
// The same from the body's text, which also refuses a member given twice.
std::expected<ZazavaResponsesRequest, AdapterError> parse_target_responses_request(
    std::string_view body_text);

// The tool-call ids the request's input and messages refer to, sorted and
// without repeats.
std::vector<std::string> collect_replay_call_ids(const ZazavaResponsesRequest& request);

}  // namespace zelm::target_route

template <>
struct zazava::json::RecordTraits<zelm::target_route::ZazavaResponsesRequest> {
  using R = zelm::target_route::ZazavaResponsesRequest;
  static constexpr std::string_view name = "ZazavaResponsesRequest";
  static constexpr bool all_positions_required = true;
  static constexpr auto fields =
      std::tuple{field("model", &R::model).required(),
                 field("instructions", &R::instructions),
                 field("input", &R::input),
                 field("messages", &R::messages),
                 field("tools", &R::tools),
                 field("tool_choice", &R::tool_choice),
                 field("parallel_tool_calls", &R::parallel_tool_calls),
                 field("max_output_tokens", &R::max_output_tokens),
                 field("max_completion_tokens", &R::max_completion_tokens),
                 field("max_tokens", &R::max_tokens),
                 field("temperature", &R::temperature),
                 field("top_p", &R::top_p),
                 field("frequency_penalty", &R::frequency_penalty),
                 field("presence_penalty", &R::presence_penalty),
                 field("stop", &R::stop),
                 field("reasoning", &R::reasoning),
                 field("reasoning_effort", &R::reasoning_effort),
                 field("text", &R::text),
                 field("response_format", &R::response_format),
                 field("user", &R::user),
                 field("seed", &R::seed),
                 field("logit_bias", &R::logit_bias),
                 field("metadata", &R::metadata),
                 field("service_tier", &R::service_tier),
                 field("stream_options", &R::stream_options),
                 field("store", &R::store),
                 field("stream", &R::stream),
                 field("background", &R::background),
                 field("prompt", &R::prompt),
                 field("conversation", &R::conversation),
                 field("previous_response_id", &R::previous_response_id)};
};
