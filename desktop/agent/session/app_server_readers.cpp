// The two tasks that read an attached child's standard output and error.

#include <fmt/format.h>

#include <limits>
#include <memory>

#include <boost/json/object.hpp>

#include "common/json/record.h"
#include "common/log/log.h"
#include "common/process/line_reader.h"
#include "common/text/unicode_text.h"
#include "desktop/agent/session/app_server_launch.h"

namespace zazava::agent {
namespace {

// The agent's lines (a whole thread history, say) may be very large; this
// bound only keeps a runaway child from exhausting memory.
constexpr std::size_t kMaxAgentLineBytes = std::size_t{1} << 30;
constexpr std::size_t kPreviewChars = 300;

auto debug_log() {
  return log::logger("zazava_lib::app_server");
}

bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    char32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, cp = c & 0x07;
    } else {
      return false;
    }
    if (i + extra >= text.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

std::string preview(std::string_view line) {
  std::size_t chars = 0, end = 0;
  while (end < line.size() && chars < kPreviewChars) {
    const auto c = static_cast<unsigned char>(line[end]);
    end += c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
    ++chars;
  }
  return std::string(line.substr(0, std::min(end, line.size())));
}

bool is_process_termination_report(std::string_view line) {
  auto trimmed = text::trim_white_space(line);
  return trimmed.starts_with("SUCCESS: The process with PID ") &&
         trimmed.find(" (child process of PID ") != std::string_view::npos &&
         trimmed.ends_with(") has been terminated.");
}

bool is_control_method(std::string_view method) {
  return method == "serverRequest/resolved" || method == "mcpServer/elicitation/request" ||
         method.ends_with("requestApproval");
}

}  // namespace

asio::awaitable<void> read_app_server_stdout(EventSink sink, std::string workspace_id,
                                             std::string profile_id, std::string session_key,
                                             asio::posix::stream_descriptor stdout_pipe,
                                             SessionPtr session) {
  process::LineReader reader(stdout_pipe, kMaxAgentLineBytes);
  std::string reason;
  while (true) {
    auto next = co_await reader.next();
    if (!next) {
      reason = fmt::format("codex app-server stdout read failed: {}",
                           next.error() == process::LineReadError::too_long
                               ? std::string("line too long")
                               : reader.last_error().message());
      break;
    }
    if (!*next) {
      reason = "codex app-server stdout reached EOF";
      break;
    }
    std::string& line = **next;
    if (!valid_utf8(line)) {
      reason = "codex app-server stdout read failed: stream did not contain valid UTF-8";
      break;
    }
    if (text::trim_white_space(line).empty()) continue;

    auto parsed = json::parse(line);
    if (!parsed) {
      if (is_process_termination_report(line)) {
        debug_log()->info(
            "[zazava app-server debug] ignored non-protocol stdout workspace_id={} profile_id={} "
            "raw_preview={}",
            workspace_id, profile_id, preview(line));
        continue;
      }
      debug_log()->warn(
          "[zazava app-server debug] stdout parse error workspace_id={} profile_id={} error={} "
          "raw_preview={}",
          workspace_id, profile_id, parsed.error(), preview(line));
      boost::json::object params;
      params["error"] = parsed.error();
      params["raw"] = line;
      boost::json::object message;
      message["method"] = "zazava/app-server/parse-error";
      message["params"] = std::move(params);
      if (sink)
        sink(AppServerEvent{workspace_id, profile_id, session_key, {}, {}, std::move(message)});
      continue;
    }
    boost::json::value message = std::move(*parsed);
    const auto* object = message.if_object();
    const std::optional<std::uint64_t> id = numeric_message_id(message);
    const bool has_method = object && object->contains("method");
    const bool is_reply = object && (object->contains("result") || object->contains("error"));
    const std::string_view method = message_method(message);

    if (is_control_method(method) && debug_log()->should_log(spdlog::level::info)) {
      debug_log()->info(
          "[zazava app-server control] direction=stdout workspace_id={} profile_id={} "
          "session_key={} method={} id={} request_id={} thread_id={} turn_id={} item_id={}",
          workspace_id, profile_id, session_key, method, message_id_text(message),
          message_param_text(message, "requestId"), message_param_text(message, "threadId"),
          message_param_text(message, "turnId"), message_param_text(message, "itemId"));
    }
    session->access_settings()->cache_from_message(message);

    if (id && is_reply) {
      std::optional<OneShot<ReplyOutcome>::Sender> waiter;
      {
        std::lock_guard lock(session->pending_mutex);
        auto it = session->pending_replies.find(*id);
        if (it != session->pending_replies.end()) {
          waiter = std::move(it->second);
          session->pending_replies.erase(it);
        }
      }
      if (waiter) waiter->send(std::move(message));
      continue;
    }
    if (!has_method) continue;
    // A server request waits for our answer until the agent says it is
    // resolved; remember which thread it belongs to.
    if (object->contains("id") && !is_reply) {
      const auto* params = object->if_contains("params");
      std::string thread_id(params ? json_str_field(*params, "threadId") : std::string_view());
      session->note_server_request(object->at("id"), std::move(thread_id));
    } else if (method == "serverRequest/resolved") {
      if (const auto* params = object->if_contains("params"); params && params->is_object()) {
        if (const auto* request_id = params->get_object().if_contains("requestId")) {
          session->forget_server_request(*request_id);
        }
      }
    }
    session->notifications().send(message);
    if (sink) {
      // The line goes on as the message's text: nothing above changed the
      // message, so the windows get the agent's own bytes.
      sink(AppServerEvent{workspace_id,
                          profile_id,
                          session_key,
                          {},
                          {},
                          std::move(message),
                          std::make_shared<const std::string>(std::move(line))});
    }
  }
  co_await handle_attached_transport_closed(session, std::move(reason));
}

asio::awaitable<void> read_app_server_stderr(EventSink sink, std::string workspace_id,
                                             std::string profile_id, std::string session_key,
                                             asio::posix::stream_descriptor stderr_pipe) {
  process::LineReader reader(stderr_pipe, kMaxAgentLineBytes);
  while (true) {
    auto next = co_await reader.next();
    if (!next || !*next) co_return;
    std::string& line = **next;
    if (!valid_utf8(line)) co_return;
    if (text::trim_white_space(line).empty()) continue;
    if (!sink) continue;
    boost::json::object params;
    params["message"] = std::move(line);
    boost::json::object message;
    message["method"] = "zazava/app-server/stderr";
    message["params"] = std::move(params);
    sink(AppServerEvent{workspace_id, profile_id, session_key, {}, {}, std::move(message)});
  }
}

}  // namespace zazava::agent
