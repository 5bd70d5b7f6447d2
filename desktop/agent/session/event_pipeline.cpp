#include "desktop/agent/session/event_pipeline.h"

#include <fmt/format.h>

#include <array>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/json/object.hpp>

#include "common/json/record.h"
#include "common/log/log.h"
#include "common/text/unicode_text.h"

namespace zazava::agent {
namespace {

constexpr std::size_t kRawPreviewChars = 300;

auto app_server_log() {
  return log::logger("zazava_lib::app_server");
}

const boost::json::value* member(const boost::json::value* value, std::string_view key) {
  if (value == nullptr || !value->is_object()) return nullptr;
  return value->get_object().if_contains(key);
}

std::string_view str(const boost::json::value* value) {
  return value != nullptr && value->is_string() ? std::string_view(value->get_string())
                                                : std::string_view();
}

std::string id_or_empty(const boost::json::value* value) {
  if (value == nullptr) return {};
  if (value->is_string()) return std::string(value->get_string());
  if (value->is_uint64()) return fmt::format("{}", value->get_uint64());
  if (value->is_int64() && value->get_int64() >= 0) return fmt::format("{}", value->get_int64());
  return {};
}

std::string first_chars(std::string_view text, std::size_t count) {
  std::size_t chars = 0, end = 0;
  while (end < text.size() && chars < count) {
    const auto c = static_cast<unsigned char>(text[end]);
    end += c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
    ++chars;
  }
  return std::string(text.substr(0, std::min(end, text.size())));
}

bool stage_qualifies(std::string_view method, const boost::json::value& message) {
  static constexpr std::array<std::string_view, 12> kMethods = {"error",
                                                                "turn/started",
                                                                "turn/completed",
                                                                "thread/closed",
                                                                "thread/goal/updated",
                                                                "thread/goal/cleared",
                                                                "thread/status/changed",
                                                                "serverRequest/resolved",
                                                                "mcpServer/elicitation/request",
                                                                "zazava/desktop/ingress",
                                                                "zazava/mobile/ingress",
                                                                "zazava/app-server/parse-error"};
  if (method.ends_with("requestApproval")) return true;
  for (auto m : kMethods) {
    if (method == m) return true;
  }
  const auto* params = member(&message, "params");
  const std::string_view item_type = str(member(member(params, "item"), "type"));
  if (method == "item/started" || method == "item/completed") {
    return item_type == "fileChange" || item_type == "collabToolCall" ||
           item_type == "imageGeneration" || item_type == "commandExecution" ||
           item_type == "collabAgentToolCall";
  }
  if (method == "zazava/app-server/stderr") {
    return params != nullptr && classify_permission_request(str(member(params, "message")));
  }
  if (method == "rawResponseItem/completed") return item_type == "image_generation_call";
  return false;
}

}  // namespace

bool classify_permission_request(std::string_view text) {
  const std::string lower = text::to_ascii_lower(text);
  for (std::string_view needle :
       {"approval", "permission", "request_permissions", "with_additional_permissions"}) {
    if (lower.find(needle) != std::string::npos) return true;
  }
  return false;
}

std::string app_server_event_stage_line(std::string_view stage, const AppServerEvent& event) {
  const auto& message = event.message;
  const std::string_view method = message_method(message);
  if (method.empty() && !(message.is_object() && member(&message, "method") &&
                          member(&message, "method")->is_string())) {
    return {};
  }
  if (!stage_qualifies(method, message)) return {};
  const auto* params = member(&message, "params");
  const auto* item = member(params, "item");
  const auto* turn = member(params, "turn");

  std::string request_id;
  for (const auto* candidate :
       {member(&message, "id"), member(params, "requestId"), member(params, "request_id")}) {
    if (candidate != nullptr) {
      request_id = id_or_empty(candidate);
      break;
    }
  }
  std::string item_id(str(member(item, "id")));
  if (text::trim_white_space(item_id).empty()) item_id = std::string(str(member(params, "itemId")));
  std::string turn_id(str(member(turn, "id")));
  if (text::trim_white_space(turn_id).empty()) turn_id = std::string(str(member(params, "turnId")));
  std::string thread_status;
  for (std::string_view key : {"status", "threadStatus", "thread_status"}) {
    if (const auto* found = member(params, key)) {
      thread_status = std::string(str(found));
      break;
    }
  }
  std::string_view raw = str(member(params, "raw"));
  if (text::trim_white_space(raw).empty()) raw = str(member(params, "message"));

  return fmt::format(
      "[zazava app-server debug] stage={} seq={} workspace_id={} profile_id={} thread_id={} "
      "method={} "
      "request_id={} item_type={} item_id={} tool={} status={} turn_id={} turn_status={} "
      "thread_status={} parse_error={} raw_preview={}",
      stage, event.seq ? fmt::format("{}", *event.seq) : std::string(), event.workspace_id,
      event.profile_id, notification_thread_id(message).value_or(""), method, request_id,
      str(member(item, "type")), item_id, str(member(item, "tool")), str(member(item, "status")),
      turn_id, str(member(turn, "status")), thread_status, str(member(params, "error")),
      first_chars(raw, kRawPreviewChars));
}

void log_app_server_event_stage(std::string_view stage, const AppServerEvent& event) {
  auto logger = app_server_log();
  if (!logger->should_log(spdlog::level::info)) return;
  std::string line = app_server_event_stage_line(stage, event);
  if (!line.empty()) logger->info("{}", line);
}

AgentEventPipeline::AgentEventPipeline(asio::any_io_executor executor,
                                       bridge::AppServerEventPath& path,
                                       PersistThreadName persist_thread_name)
    : executor_(std::move(executor)),
      path_(path),
      persist_thread_name_(std::move(persist_thread_name)) {}

void AgentEventPipeline::handle_app_server_event(AppServerEvent event, bool attached) {
  if (message_method(event.message) == "thread/name/updated" && persist_thread_name_) {
    const auto* params = member(&event.message, "params");
    std::string thread_id(text::trim_white_space(str(member(params, "threadId"))));
    std::string title(text::trim_white_space(str(member(params, "threadName"))));
    if (!thread_id.empty() && !title.empty()) {
      auto self = shared_from_this();
      asio::co_spawn(
          executor_,
          [self, event = std::move(event), attached, thread_id = std::move(thread_id),
           title = std::move(title)]() mutable -> asio::awaitable<void> {
            auto stored = co_await self->persist_thread_name_(event.workspace_id, thread_id, title);
            if (!stored) {
              app_server_log()->warn(
                  "[thread-name] failed to persist app-server title workspace_id={} thread_id={}: "
                  "{}",
                  event.workspace_id, thread_id, stored.error());
            }
            self->path_.emit(std::move(event), attached);
          },
          asio::detached);
      return;
    }
  }
  path_.emit(std::move(event), attached);
}

std::function<void(const ThreadTelemetryUpdatedEvent&)> AgentEventPipeline::telemetry_sink() {
  std::weak_ptr<AgentEventPipeline> weak = weak_from_this();
  return [weak](const ThreadTelemetryUpdatedEvent& event) {
    if (auto self = weak.lock())
      self->path_.windows().emit(kThreadTelemetryUpdatedEventName, event);
  };
}

EventSink AgentEventPipeline::sink(bool attached) {
  std::weak_ptr<AgentEventPipeline> weak = weak_from_this();
  return [weak, attached](AppServerEvent event) {
    if (auto self = weak.lock()) self->handle_app_server_event(std::move(event), attached);
  };
}

}  // namespace zazava::agent
