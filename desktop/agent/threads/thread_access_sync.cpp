#include "desktop/agent/threads/thread_access_sync.h"

#include <boost/asio/this_coro.hpp>

#include "common/log/log.h"
#include "desktop/agent/session/app_server_io.h"
#include "desktop/agent/threads/notification_wait.h"
#include "desktop/agent/threads/thread_access_mode.h"
#include "desktop/agent/threads/thread_answers.h"
#include "desktop/agent/threads/thread_params.h"

namespace zazava::agent {
namespace {

auto access_logger() {
  return log::logger("zazava_lib::codex");
}

std::string_view text_at(const boost::json::object& object, std::string_view key) {
  const auto* value = object.if_contains(key);
  return value != nullptr && value->is_string() ? std::string_view(value->get_string())
                                                : std::string_view();
}

}  // namespace

bool match_access_settings_update(const boost::json::value& message, std::string_view thread_id,
                                  std::string_view approval_policy, std::string_view sandbox_type) {
  const auto* object = message.if_object();
  if (object == nullptr || text_at(*object, "method") != "thread/settings/updated") return false;
  const auto* params = object->if_contains("params");
  if (params == nullptr || !params->is_object()) return false;
  const auto* id = params->get_object().if_contains("threadId");
  if (id == nullptr || !id->is_string() || id->get_string() != thread_id) return false;
  const auto* settings = params->get_object().if_contains("threadSettings");
  if (settings == nullptr || !settings->is_object()) return false;
  std::string_view type;
  if (const auto* policy = settings->get_object().if_contains("sandboxPolicy");
      policy && policy->is_object())
    type = text_at(policy->get_object(), "type");
  return text_at(settings->get_object(), "approvalPolicy") == approval_policy &&
         type == sandbox_type;
}

boost::asio::awaitable<std::expected<std::string, std::string>> sync_thread_access_settings(
    ThreadAppState& state, SessionPtr session, std::string workspace_id, std::string thread_id,
    std::optional<std::string> requested_mode) {
  const std::string mode =
      resolve_thread_access_mode(state, workspace_id, thread_id, requested_mode);
  boost::json::object params;
  params["threadId"] = thread_id;
  thread_settings_access_policy(params, session->workspace().path, mode);
  const auto* approval_value = params.if_contains("approvalPolicy");
  const std::string approval = approval_value && approval_value->is_string()
                                   ? std::string(approval_value->get_string())
                                   : std::string("-");
  const std::string sandbox = request_sandbox_type(params);
  auto logger = access_logger();

  const auto cached = session->access_settings()->find(thread_id);
  if (cached && cached->approval_policy == approval && cached->sandbox_type == sandbox) {
    logger->info(
        "[zazava access] settings already confirmed workspace_id={} thread_id={} access_mode={} "
        "approval_policy={} sandbox_type={}",
        workspace_id, thread_id, mode, approval, sandbox);
  } else {
    if (cached) {
      logger->info(
          "[zazava access] settings cache mismatch workspace_id={} thread_id={} access_mode={} "
          "cached_approval_policy={} cached_sandbox_type={} expected_approval_policy={} "
          "expected_sandbox_type={}",
          workspace_id, thread_id, mode, cached->approval_policy, cached->sandbox_type, approval,
          sandbox);
    } else {
      logger->info(
          "[zazava access] settings cache missing workspace_id={} thread_id={} access_mode={} "
          "expected_approval_policy={} expected_sandbox_type={}",
          workspace_id, thread_id, mode, approval, sandbox);
    }
    // The executor first: g++ 12 destroys a temporary of a co_await expression
    // twice, and the receiver returned here is one.
    auto executor = co_await boost::asio::this_coro::executor;
    auto receiver = session->notifications().subscribe(executor);
    logger->info(
        "[zazava access] sync settings start workspace_id={} thread_id={} access_mode={} "
        "approval_policy={} sandbox_type={}",
        workspace_id, thread_id, mode, approval, sandbox);
    auto answer = co_await send_app_server_request(session, "thread/settings/update", params);
    if (!answer) co_return std::unexpected(answer.error());
    if (auto message = jsonrpc_error_message(*answer)) {
      logger->warn(
          "[zazava access] sync settings jsonrpc-error workspace_id={} thread_id={} "
          "access_mode={} error={}",
          workspace_id, thread_id, mode, *message);
      co_return std::unexpected(*message);
    }
    // Named: g++ 12 destroys the temporaries of a co_await expression twice.
    std::function<bool(const boost::json::value&)> matches =
        [&](const boost::json::value& message) {
          return match_access_settings_update(message, thread_id, approval, sandbox);
        };
    std::function<void(std::uint64_t)> on_lag = [&](std::uint64_t skipped) {
      logger->warn(
          "[zazava goal] skipped app-server events while waiting for thread/settings/updated "
          "thread_id={} skipped={}",
          thread_id, skipped);
    };
    const auto deadline = std::chrono::steady_clock::now() + kAccessSettingsWait;
    auto confirmed =
        co_await wait_for_notification(receiver, deadline, std::move(matches), std::move(on_lag));
    if (confirmed) {
      logger->info(
          "[zazava access] sync settings confirmed workspace_id={} thread_id={} access_mode={} "
          "approval_policy={} sandbox_type={}",
          workspace_id, thread_id, mode, approval, sandbox);
    } else if (auto now = session->access_settings()->find(thread_id);
               now && now->approval_policy == approval && now->sandbox_type == sandbox) {
      logger->info(
          "[zazava access] sync settings confirmed from cache workspace_id={} thread_id={} "
          "access_mode={} approval_policy={} sandbox_type={}",
          workspace_id, thread_id, mode, approval, sandbox);
    } else {
      logger->info(
          "[zazava access] sync settings accepted without notification workspace_id={} "
          "thread_id={} access_mode={} approval_policy={} sandbox_type={} wait_ms={}",
          workspace_id, thread_id, mode, approval, sandbox,
          std::chrono::milliseconds(kAccessSettingsWait).count());
    }
  }
  if (auto stored = co_await persist_thread_access_mode(state, workspace_id, thread_id, mode);
      !stored) {
    co_return std::unexpected(stored.error());
  }
  co_return mode;
}

}  // namespace zazava::agent
