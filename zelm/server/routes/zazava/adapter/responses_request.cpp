#include "zelm/server/routes/zazava/adapter/responses_request.h"

#include "common/log/log.h"
#include "zelm/server/routes/zazava/adapter/json_util.h"

#include <algorithm>

namespace zelm::target_route {

namespace json = boost::json;

namespace {

void collect_call_ids(const json::value& value, std::vector<std::string>& ids) {
  if (const auto* array = value.if_array()) {
    for (const auto& element : *array)
      collect_call_ids(element, ids);
    return;
  }
  const auto* object = value.if_object();
  if (object == nullptr) return;
  if (const auto type = string_member(*object, "type");
      type && (*type == "function_call" || *type == "custom_tool_call")) {
    if (const auto* call_id = object->if_contains("call_id")) {
      if (call_id->is_string()) ids.emplace_back(call_id->get_string());
    } else if (const auto id = string_member(*object, "id")) {
      ids.emplace_back(*id);
    }
  }
  if (const auto* calls = array_member(*object, "tool_calls")) {
    for (const auto& call : *calls) {
      if (const auto id = string_member(call, "id")) ids.emplace_back(*id);
    }
  }
}

}  // namespace

namespace {
std::expected<ZazavaResponsesRequest, AdapterError> check_request(
    std::expected<ZazavaResponsesRequest, std::string> read);
}  // namespace

std::expected<ZazavaResponsesRequest, AdapterError> parse_target_responses_request(
    const json::value& body) {
  return check_request(::zazava::json::from_value<ZazavaResponsesRequest>(body));
}

std::expected<ZazavaResponsesRequest, AdapterError> parse_target_responses_request(
    std::string_view body_text) {
  auto read = ::zazava::json::from_json<ZazavaResponsesRequest>(body_text);
  if (!read) {
    // The body is already known to be JSON: the reader's message is about
    // the record, as a reader of the parsed value words it (no position).
    auto& message = read.error();
    if (const auto at = message.rfind(" at line "); at != std::string::npos) message.resize(at);
  }
  return check_request(std::move(read));
}

namespace {
std::expected<ZazavaResponsesRequest, AdapterError> check_request(
    std::expected<ZazavaResponsesRequest, std::string> read) {
  if (!read) {
    return std::unexpected(
        bad_request("invalid Responses request JSON: " + read.error(), "invalid_request_json"));
  }
  auto& request = *read;
  if (is_blank(request.model))
    return std::unexpected(bad_request("model must not be empty", "invalid_request"));
  if (!request.input && (!request.messages || request.messages->empty())) {
    return std::unexpected(
        bad_request("Responses request must include input or messages for stateless chat backends",
                    "missing_input"));
  }
  if (request.background.value_or(false)) {
    return std::unexpected(
        bad_request("background Responses execution is not supported by Zelm chat targets",
                    "unsupported_background"));
  }
  if (request.prompt) {
    return std::unexpected(
        bad_request("stored prompt references are not supported by Zelm chat targets; send "
                    "expanded input instead",
                    "unsupported_prompt_reference"));
  }
  const auto log = ::zazava::log::logger("varrow::server::routes::zazava");
  if (request.store.value_or(false)) {
    log->info("Zazava ignores Responses store=true for stateless chat/completions targets");
  }
  if (request.conversation || request.previous_response_id) {
    log->info(
        "Zazava ignores Responses conversation/previous_response_id references; full replayed "
        "input is required for stateless chat/completions targets");
  }
  return std::move(request);
}
}  // namespace

std::vector<std::string> collect_replay_call_ids(const ZazavaResponsesRequest& request) {
  std::vector<std::string> ids;
  if (request.input) collect_call_ids(*request.input, ids);
  if (request.messages) {
    for (const auto& message : *request.messages)
      collect_call_ids(message, ids);
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

}  // namespace zelm::target_route
