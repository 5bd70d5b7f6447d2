#include "desktop/bridge/command_dispatcher.h"

#include "desktop/bridge/permission_check.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include <exception>

namespace zazava::bridge {
namespace {

namespace asio = boost::asio;

// Runs a body and answers with its outcome. A body that throws is answered
// with an error rather than leaving the page's promise open for ever.
asio::awaitable<void> run_and_reply(CommandRegistry::Handler handler, std::string name,
                                    Payload payload, CommandContext context, Reply reply) {
  CommandResult result;
  try {
    result = co_await handler(std::move(payload), std::move(context));
  } catch (const std::exception& error) {
    spdlog::error("[zazava bridge] command {} failed: {}", name, error.what());
    result = std::unexpected(fmt::format("Command {} failed: {}", name, error.what()));
  }
  reply.send(std::move(result));
}

}  // namespace

asio::awaitable<bool> CommandDispatcher::dispatch(Invocation invocation, Reply reply) const {
  const CommandSpec* command = find_command(invocation.command);
  if (command == nullptr) co_return false;
  // A command that acts on the calling window needs the window's own web
  // view; a web view inside another window (a browser pane) has none to give.
  if (command->injected == Injected::window &&
      invocation.caller.webview_label != invocation.caller.window_label) {
    reply.send(std::unexpected(fmt::format(
        "Command {} needs the calling window, but web view {} is not the own web view of window {}",
        invocation.command, invocation.caller.webview_label, invocation.caller.window_label)));
    co_return true;
  }
  auto task = run_and_reply(registry_.handler(*command), std::move(invocation.command),
                            std::move(invocation.payload),
                            CommandContext(std::move(invocation.caller)), std::move(reply));
  if (command->kind == CommandKind::direct) {
    co_await std::move(task);
  } else {
    asio::co_spawn(runtime_, std::move(task), asio::detached);
  }
  co_return true;
}

asio::awaitable<void> CommandDispatcher::handle(Invocation invocation, Reply reply) const {
  if (!is_call_allowed(invocation.command, invocation.caller)) {
    reply.send(std::unexpected(not_allowed_text(invocation.command)));
    co_return;
  }
  if (invocation.command.starts_with(kPluginCommandPrefix)) {
    const auto* handler = registry_.plugin_handler(invocation.command);
    if (handler == nullptr) {
      reply.send(std::unexpected(fmt::format(
          "Command {} is not available yet: its plug-in is not built", invocation.command)));
      co_return;
    }
    asio::co_spawn(
        runtime_,
        run_and_reply(*handler, std::move(invocation.command), std::move(invocation.payload),
                      CommandContext(std::move(invocation.caller)), std::move(reply)),
        asio::detached);
    co_return;
  }
  std::string name = invocation.command;
  Reply own_copy = reply;
  if (!co_await dispatch(std::move(invocation), std::move(reply))) {
    own_copy.send(std::unexpected(fmt::format("Command {} not found", name)));
  }
}

}  // namespace zazava::bridge
