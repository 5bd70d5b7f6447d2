#include "desktop/agent/session/detached_broker_commands.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>

#include "common/text/unicode_text.h"
#include "common/util/random_id.h"
#include "desktop/agent/session/broker_client.h"

namespace zazava::agent {
namespace {

asio::awaitable<std::expected<DetachedWorkspaceDiagnostics, std::string>> collect(
    const DetachedBrokerCommandContext& context) {
  // Named locals: g++ 12 destroys a temporary of a co_await expression twice.
  std::filesystem::path app_data_dir = context.app_data_dir;
  std::function<DetachedTabReferences()> references = context.tab_references;
  co_return co_await collect_detached_workspace_diagnostics(std::move(app_data_dir),
                                                            std::move(references));
}

void remove_info_file(const DetachedBrokerCommandContext& context) {
  std::error_code ignored;
  std::filesystem::remove(context.app_data_dir / kBrokerInfoFileName, ignored);
}

// The info of a broker that answers its ping; nothing otherwise.
asio::awaitable<std::optional<BrokerInfo>> answering_broker(
    const DetachedBrokerCommandContext& context) {
  auto info = read_broker_info(context.app_data_dir);
  if (!info) co_return std::nullopt;
  if (!co_await ping_workspace_session_broker(*info)) co_return std::nullopt;
  co_return std::move(*info);
}

asio::awaitable<void> run_detached_workspace_diagnostics(DetachedBrokerCommandContext context,
                                                         std::string request_id) {
  if (context.emit) context.emit({request_id, "started", std::nullopt, std::nullopt});
  auto diagnostics = co_await collect(context);
  if (!context.emit) co_return;
  if (diagnostics) {
    context.emit({request_id, "finished", std::move(*diagnostics), std::nullopt});
  } else {
    context.emit({request_id, "error", std::nullopt, diagnostics.error()});
  }
}

}  // namespace

asio::awaitable<std::expected<DetachedWorkspaceDiagnostics, std::string>>
get_detached_workspace_diagnostics(const DetachedBrokerCommandContext& context) {
  co_return co_await collect(context);
}

void request_detached_workspace_diagnostics(asio::any_io_executor executor,
                                            DetachedBrokerCommandContext context,
                                            std::optional<std::string> request_id) {
  std::string id = request_id ? std::string(text::trim_white_space(*request_id)) : std::string();
  if (id.empty()) id = random_uuid_v4();
  asio::co_spawn(executor, run_detached_workspace_diagnostics(std::move(context), std::move(id)),
                 asio::detached);
}

asio::awaitable<std::expected<DetachedWorkspaceDiagnostics, std::string>>
terminate_detached_workspace_broker(const DetachedBrokerCommandContext& context) {
  if (auto info = read_broker_info(context.app_data_dir); !info) {
    remove_info_file(context);
  } else if (co_await ping_workspace_session_broker(*info)) {
    (void)co_await shutdown_workspace_session_broker(*info);
    asio::steady_timer grace(co_await asio::this_coro::executor, kBrokerShutdownGrace);
    co_await grace.async_wait(asio::use_awaitable);
  } else {
    remove_info_file(context);
  }
  if (context.forget_detached_sessions) context.forget_detached_sessions();
  co_return co_await collect(context);
}

asio::awaitable<std::expected<DetachedWorkspaceDiagnostics, std::string>>
reap_detached_workspace_orphans_now(const DetachedBrokerCommandContext& context) {
  if (auto info = co_await answering_broker(context)) {
    std::vector<std::string> keep;
    if (context.tab_references) {
      for (auto& [key, reference] : context.tab_references())
        keep.push_back(key);
    }
    if (auto reaped = co_await reap_detached_workspace_orphans(*info, std::move(keep)); !reaped) {
      co_return std::unexpected(reaped.error());
    }
  }
  co_return co_await collect(context);
}

asio::awaitable<std::expected<DetachedWorkspaceDiagnostics, std::string>>
terminate_detached_workspace_session(const DetachedBrokerCommandContext& context,
                                     std::string workspace_id, std::string session_profile_id) {
  if (context.forget_session) context.forget_session(workspace_id + "::" + session_profile_id);
  if (auto info = co_await answering_broker(context)) {
    if (auto closed = co_await close_detached_session(*info, session_profile_id); !closed) {
      co_return std::unexpected(closed.error());
    }
  }
  co_return co_await collect(context);
}

}  // namespace zazava::agent
