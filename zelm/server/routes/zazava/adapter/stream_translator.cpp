#include "zelm/server/routes/zazava/adapter/stream_translator.h"

#include "common/log/log.h"
#include "common/log/secret_redaction.h"
#include "common/text/unicode_text.h"
#include "zelm/server/routes/zazava/adapter/custom_tool_input.h"
#include "zelm/server/routes/zazava/adapter/json_util.h"

#include <fmt/format.h>
#include <boost/json/parse.hpp>

#include <set>

namespace zelm::target_route {

namespace json = boost::json;

namespace {

auto adapter_log() {
  return ::zazava::log::logger("varrow::server::routes::zazava::adapter");
}

// A non-negative plain JSON integer that fits 64 bits.
std::optional<std::uint64_t> plain_index(const json::value* value) {
  if (value == nullptr) return std::nullopt;
  if (value->is_uint64()) return value->get_uint64();
  if (value->is_int64() && value->get_int64() >= 0)
    return static_cast<std::uint64_t>(value->get_int64());
  return std::nullopt;
}

// True when `offset` lies inside a UTF-8 character of `text`.
bool inside_utf8_character(std::string_view text, std::size_t offset) {
  return offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80;
}

}  // namespace

std::string responses_sse_frame(const json::object& payload) {
  std::string frame = "event: ";
  const auto type = string_member(payload, "type");
  frame += type ? *type : std::string_view("message");
  frame += "\ndata: ";
  append_sorted_json(frame, payload);
  frame += "\n\n";
  return frame;
}

ResponsesStreamTranslator::ResponsesStreamTranslator(std::string response_id, std::string model,
                                                     ToolNameMap tool_names, StreamHooks hooks)
    : response_id_(std::move(response_id)),
      model_(std::move(model)),
      tool_names_(std::move(tool_names)),
      hooks_(std::move(hooks)) {
  message_item_id_ = "msg_" + new_uuid_hex();
  reasoning_item_id_ = "rs_" + new_uuid_hex();
}

std::vector<std::string> ResponsesStreamTranslator::take_frames() {
  std::vector<std::string> out;
  out.swap(frames_);
  return out;
}

void ResponsesStreamTranslator::send(const json::object& payload) {
  frames_.push_back(responses_sse_frame(payload));
}

void ResponsesStreamTranslator::start() {
  send(json::object{{"type", "response.created"},
                    {"response", json::object{{"created_at", unix_seconds_now()},
                                              {"id", response_id_},
                                              {"model", model_},
                                              {"object", "response"},
                                              {"output", json::array()},
                                              {"status", "in_progress"}}}});
}

// --- slots and item shapes ---------------------------------------------------

bool ResponsesStreamTranslator::needs_reasoning_slot() const {
  if (is_blank(reasoning_text_)) return false;
  for (const auto& [index, call] : tool_calls_) {
    if (call.named()) return true;
  }
  return false;
}

std::optional<std::size_t> ResponsesStreamTranslator::slot_position(const OutputSlot& slot) const {
  for (std::size_t i = 0; i < output_order_.size(); ++i) {
    if (output_order_[i] == slot) return i;
  }
  return std::nullopt;
}

std::uint64_t ResponsesStreamTranslator::output_index(const OutputSlot& slot) const {
  return slot_position(slot).value_or(output_order_.size());
}

void ResponsesStreamTranslator::append_slot(const OutputSlot& slot) {
  if (!slot_position(slot)) output_order_.push_back(slot);
}

std::string ResponsesStreamTranslator::tool_call_item_id(std::uint64_t index) const {
  if (const auto found = tool_calls_.find(index);
      found != tool_calls_.end() && found->second.item_id) {
    return *found->second.item_id;
  }
  return fmt::format("fc_{}_{}", response_id_, index);
}

std::string ResponsesStreamTranslator::tool_call_call_id(std::uint64_t index) const {
  if (const auto found = tool_calls_.find(index);
      found != tool_calls_.end() && found->second.call_id) {
    return *found->second.call_id;
  }
  return fmt::format("call_{}_{}", response_id_, index);
}

std::string ResponsesStreamTranslator::tool_call_name(std::uint64_t index) const {
  if (const auto found = tool_calls_.find(index);
      found != tool_calls_.end() && found->second.name) {
    return *found->second.name;
  }
  return "unknown";
}

std::string ResponsesStreamTranslator::custom_tool_call_input(std::uint64_t index) const {
  const auto found = tool_calls_.find(index);
  const std::string arguments =
      found != tool_calls_.end() ? found->second.arguments : std::string();
  return custom_tool_input_from_arguments(arguments, tool_call_name(index) == "apply_patch");
}

json::object ResponsesStreamTranslator::build_message_item(std::string_view status) const {
  return json::object{
      {"content", json::array{json::object{{"text", output_text_}, {"type", "output_text"}}}},
      {"id", message_item_id_},
      {"role", "assistant"},
      {"status", status},
      {"type", "message"}};
}

json::object ResponsesStreamTranslator::build_tool_call_item(std::uint64_t index,
                                                             std::string_view status) const {
  const auto found = tool_calls_.find(index);
  const StreamToolCall* call = found != tool_calls_.end() ? &found->second : nullptr;
  json::object item{{"call_id", tool_call_call_id(index)},
                    {"id", tool_call_item_id(index)},
                    {"name", tool_call_name(index)},
                    {"status", status}};
  if (call != nullptr && call->name_space) item["namespace"] = *call->name_space;
  if (call != nullptr && call->is_custom) {
    item["type"] = "custom_tool_call";
    item["input"] = status == "in_progress" ? std::string() : custom_tool_call_input(index);
  } else {
    item["type"] = "function_call";
    item["arguments"] = call != nullptr ? call->arguments : std::string();
  }
  return item;
}

json::array ResponsesStreamTranslator::build_output_items(std::string_view status) const {
  json::array items;
  std::set<std::uint64_t> added;
  for (const auto& slot : output_order_) {
    if (std::holds_alternative<ReasoningSlot>(slot)) {
      if (needs_reasoning_slot()) {
        items.push_back(build_reasoning_item(reasoning_item_id_, std::string(trim(reasoning_text_)),
                                             std::string(status)));
      }
    } else if (std::holds_alternative<MessageSlot>(slot)) {
      if (message_started_) items.push_back(build_message_item(status));
    } else {
      const auto index = std::get<ToolCallSlot>(slot).index;
      const auto found = tool_calls_.find(index);
      if (found == tool_calls_.end() || !found->second.named() || added.contains(index)) continue;
      added.insert(index);
      items.push_back(build_tool_call_item(index, status));
    }
  }
  return items;
}

json::object ResponsesStreamTranslator::response_base(std::string_view status) const {
  return json::object{{"created_at", unix_seconds_now()},
                      {"id", response_id_},
                      {"model", model_},
                      {"object", "response"},
                      {"status", status}};
}

json::object ResponsesStreamTranslator::build_final_response(std::string_view status) const {
  auto response = response_base(status);
  response["output"] = build_output_items(status);
  if (usage_) {
    if (auto mapped = map_chat_usage(&*usage_)) response["usage"] = std::move(*mapped);
  }
  return response;
}

// --- text --------------------------------------------------------------------

void ResponsesStreamTranslator::emit_text_delta(std::string_view text) {
  if (text.empty()) return;
  if (!message_started_) {
    message_started_ = true;
    append_slot(MessageSlot{});
    send(json::object{{"item", build_message_item("in_progress")},
                      {"output_index", output_index(MessageSlot{})},
                      {"type", "response.output_item.added"}});
  }
  if (!text_part_started_) {
    text_part_started_ = true;
    send(json::object{{"content_index", 0},
                      {"item_id", message_item_id_},
                      {"output_index", output_index(MessageSlot{})},
                      {"part", json::object{{"text", ""}, {"type", "output_text"}}},
                      {"type", "response.content_part.added"}});
  }
  output_text_ += text;
  send(json::object{{"content_index", 0},
                    {"delta", text},
                    {"item_id", message_item_id_},
                    {"output_index", output_index(MessageSlot{})},
                    {"type", "response.output_text.delta"}});
}

// --- tool calls --------------------------------------------------------------

void ResponsesStreamTranslator::accumulate_tool_call_delta(const json::array& calls) {
  for (std::size_t position = 0; position < calls.size(); ++position) {
    const auto& element = calls[position];
    const auto* object = element.if_object();
    std::uint64_t index = position;
    if (object != nullptr) {
      if (const auto given = plain_index(object->if_contains("index"))) index = *given;
    }
    auto [found, made] = tool_calls_.try_emplace(index);
    auto& call = found->second;
    if (made) call.index = index;
    std::string fragment;
    if (object != nullptr) {
      if (const auto id = string_member(*object, "id")) call.call_id = std::string(*id);
      if (const auto* function = object_member(*object, "function")) {
        if (const auto name = string_member(*function, "name")) {
          const auto entry = tool_names_.find(std::string(*name));
          if (entry != tool_names_.end()) {
            call.name = entry->second.name;
            call.name_space = entry->second.name_space;
            call.is_custom = entry->second.is_custom;
          } else {
            call.name = std::string(*name);
            call.name_space.reset();
            call.is_custom = false;
          }
        }
        if (const auto arguments = string_member(*function, "arguments")) {
          call.arguments += *arguments;
          fragment = std::string(*arguments);
        }
      }
    }
    if (call.named()) {
      start_tool_call_item(index);
      if (!fragment.empty()) emit_tool_call_arguments_delta(index, fragment);
    } else {
      call.pending_arguments += fragment;
    }
  }
}

void ResponsesStreamTranslator::start_tool_call_item(std::uint64_t index) {
  auto& call = tool_calls_[index];
  if (call.started) return;
  call.started = true;
  if (!call.item_id) call.item_id = fmt::format("fc_{}_{}", response_id_, index);
  if (needs_reasoning_slot()) append_slot(ReasoningSlot{});
  append_slot(ToolCallSlot{index});
  const auto position = output_index(ToolCallSlot{index});
  json::object begin{{"call_id", tool_call_call_id(index)},
                     {"item_id", tool_call_item_id(index)},
                     {"name", tool_call_name(index)},
                     {"output_index", position},
                     {"type", "response.output_tool_call.begin"}};
  if (call.name_space) begin["namespace"] = *call.name_space;
  send(begin);
  send(json::object{{"call_id", tool_call_call_id(index)},
                    {"item", build_tool_call_item(index, "in_progress")},
                    {"item_id", tool_call_item_id(index)},
                    {"output_index", position},
                    {"type", "response.output_item.added"}});
  std::string pending;
  pending.swap(tool_calls_[index].pending_arguments);
  if (!pending.empty()) emit_tool_call_arguments_delta(index, pending);
}

void ResponsesStreamTranslator::emit_tool_call_arguments_delta(std::uint64_t index,
                                                               std::string_view fragment) {
  const auto position = output_index(ToolCallSlot{index});
  const auto item_id = tool_call_item_id(index);
  const auto call_id = tool_call_call_id(index);
  send(json::object{{"call_id", call_id},
                    {"delta", fragment},
                    {"item_id", item_id},
                    {"output_index", position},
                    {"type", "response.output_tool_call.delta"}});
  if (tool_calls_[index].is_custom) {
    emit_custom_tool_input_delta(index);
  } else {
    send(json::object{{"call_id", call_id},
                      {"delta", fragment},
                      {"item_id", item_id},
                      {"output_index", position},
                      {"type", "response.function_call_arguments.delta"}});
  }
}

void ResponsesStreamTranslator::emit_custom_tool_input_delta(std::uint64_t index) {
  auto& call = tool_calls_[index];
  const auto decoded =
      partial_custom_tool_input(call.arguments, tool_call_name(index) == "apply_patch");
  if (!decoded) return;
  const auto n = decoded->size();
  const auto e = call.emitted_input_len;
  if (e >= n || (e > 0 && inside_utf8_character(*decoded, e))) return;
  call.emitted_input_len = n;
  send(json::object{{"call_id", tool_call_call_id(index)},
                    {"delta", std::string_view(*decoded).substr(e)},
                    {"item_id", tool_call_item_id(index)},
                    {"output_index", output_index(ToolCallSlot{index})},
                    {"type", "response.custom_tool_call_input.delta"}});
}

// --- closing and terminal events ---------------------------------------------

void ResponsesStreamTranslator::close_output_items() {
  if (message_started_) {
    const auto position = output_index(MessageSlot{});
    if (text_part_started_) {
      send(json::object{{"content_index", 0},
                        {"item_id", message_item_id_},
                        {"output_index", position},
                        {"text", output_text_},
                        {"type", "response.output_text.done"}});
      send(json::object{{"content_index", 0},
                        {"item_id", message_item_id_},
                        {"output_index", position},
                        {"part", json::object{{"text", output_text_}, {"type", "output_text"}}},
                        {"type", "response.content_part.done"}});
    }
    send(json::object{{"item", build_message_item("completed")},
                      {"output_index", position},
                      {"type", "response.output_item.done"}});
  }
  if (needs_reasoning_slot()) append_slot(ReasoningSlot{});
  std::vector<std::uint64_t> indices;
  for (const auto& [index, call] : tool_calls_)
    indices.push_back(index);
  for (const auto index : indices) {
    if (!tool_calls_[index].named()) continue;
    start_tool_call_item(index);
    const auto item_id = tool_call_item_id(index);
    const auto call_id = tool_call_call_id(index);
    const auto position = output_index(ToolCallSlot{index});
    const auto& call = tool_calls_[index];
    if (call.is_custom) {
      emit_custom_tool_input_delta(index);
      send(json::object{{"call_id", call_id},
                        {"input", custom_tool_call_input(index)},
                        {"item_id", item_id},
                        {"output_index", position},
                        {"type", "response.custom_tool_call_input.done"}});
    } else {
      send(json::object{{"arguments", call.arguments},
                        {"call_id", call_id},
                        {"item_id", item_id},
                        {"output_index", position},
                        {"type", "response.function_call_arguments.done"}});
    }
    json::object end{{"arguments", call.arguments}, {"call_id", call_id},
                     {"item_id", item_id},          {"name", tool_call_name(index)},
                     {"output_index", position},    {"type", "response.output_tool_call.end"}};
    if (call.name_space) end["namespace"] = *call.name_space;
    send(end);
    send(json::object{{"item", build_tool_call_item(index, "completed")},
                      {"output_index", position},
                      {"type", "response.output_item.done"}});
  }
}

void ResponsesStreamTranslator::store_reasoning_replay() {
  if (is_blank(reasoning_text_)) return;
  ReplayPairs pairs;
  for (const auto& [index, call] : tool_calls_) {
    if (call.named()) pairs.emplace_back(tool_call_call_id(index), reasoning_text_);
  }
  if (hooks_.remember_reasoning) hooks_.remember_reasoning(std::move(pairs));
}

void ResponsesStreamTranslator::completed() {
  if (finished_) return;
  if (hooks_.complete_request_log) hooks_.complete_request_log(200, std::nullopt);
  store_reasoning_replay();
  close_output_items();
  send(json::object{{"response", build_final_response("completed")},
                    {"type", "response.completed"}});
  send(json::object{{"response", build_final_response("completed")}, {"type", "response.done"}});
  finished_ = true;
}

void ResponsesStreamTranslator::failed(std::string error_text, std::uint16_t log_status) {
  if (finished_) return;
  if (hooks_.complete_request_log) hooks_.complete_request_log(log_status, error_text);
  close_output_items();
  auto response = build_final_response("failed");
  response["error"] = json::object{
      {"code", "provider_error"}, {"message", std::move(error_text)}, {"type", "server_error"}};
  send(json::object{{"response", std::move(response)}, {"type", "response.failed"}});
  finished_ = true;
}

void ResponsesStreamTranslator::incomplete(std::string_view reason) {
  if (finished_) return;
  if (hooks_.complete_request_log) {
    hooks_.complete_request_log(200, fmt::format("incomplete: {}", reason));
  }
  store_reasoning_replay();
  close_output_items();
  auto response = response_base("incomplete");
  response["incomplete_details"] = json::object{{"reason", reason}};
  response["output"] = build_output_items("completed");
  send(json::object{{"response", std::move(response)}, {"type", "response.incomplete"}});
  finished_ = true;
}

// --- upstream chunks ---------------------------------------------------------

void ResponsesStreamTranslator::apply_content(const json::object& source) {
  if (const auto reasoning = string_member(source, "reasoning_content"))
    reasoning_text_ += *reasoning;
  if (const auto* content = source.if_contains("content")) {
    if (const auto text = chat_content_text(*content)) emit_text_delta(*text);
  }
  if (const auto* calls = array_member(source, "tool_calls")) accumulate_tool_call_delta(*calls);
}

void ResponsesStreamTranslator::handle_event_text(std::string_view upstream_text) {
  if (finished_) return;
  // The upstream stream is read as UTF-8: ill-formed bytes become U+FFFD
  // instead of failing the chunk. Event texts end at line breaks, so a
  // character cut between network reads is whole again here.
  std::string repaired;
  std::string_view text = upstream_text;
  if (!::zazava::text::is_valid_utf8(text)) {
    repaired = ::zazava::text::to_valid_utf8(text);
    text = repaired;
  }
  if (text == "[DONE]") {
    completed();
    return;
  }
  boost::system::error_code ec;
  const auto value = json::parse(text, ec);
  if (ec) {
    adapter_log()->warn("Zazava skipped invalid chat stream chunk: {} data={}", ec.message(),
                        ::zazava::log::redact_log_text(text));
    return;
  }
  const auto* chunk = value.if_object();
  if (chunk == nullptr) return;
  if (const auto* error = chunk->if_contains("error")) {
    std::string message;
    if (const auto own = string_member(*error, "message")) {
      message = std::string(*own);
    } else if (const auto* inner =
                   error->is_object() ? object_member(error->get_object(), "error") : nullptr;
               inner != nullptr && string_member(*inner, "message")) {
      message = std::string(*string_member(*inner, "message"));
    } else {
      message = sorted_json(*error);
    }
    failed(std::move(message));
    return;
  }
  if (const auto* usage = chunk->if_contains("usage"); usage != nullptr && !usage->is_null()) {
    usage_ = *usage;
  }
  if (const auto* choices = array_member(*chunk, "choices")) {
    for (const auto& choice_value : *choices) {
      // Nothing goes out after the terminal event, not even from a later
      // choice of the same chunk.
      if (finished_) break;
      const auto* choice = choice_value.if_object();
      if (choice == nullptr) continue;
      if (const auto* message = object_member(*choice, "message")) apply_content(*message);
      if (const auto* delta = object_member(*choice, "delta")) apply_content(*delta);
      if (const auto reason = string_member(*choice, "finish_reason")) {
        if (*reason == "length") {
          incomplete("length");
        } else if (*reason == "content_filter" || *reason == "insufficient_system_resource") {
          failed(fmt::format("backend finish_reason={}", *reason));
        } else {
          completed();
        }
      }
    }
  }
}

}  // namespace zelm::target_route
