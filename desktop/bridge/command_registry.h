#pragma once

// The bodies of the catalogue's commands. Every command starts out answering
// that it is not available yet; each area of the program wires its own
// commands at start-up, one call per command, before the bridge serves:
//
//   void register_settings_commands(bridge::CommandRegistry& registry, Settings& settings) {
//     registry.add<UpdateAppSettingsArgs>(
//         "update_app_settings",
//         [&settings](UpdateAppSettingsArgs args, const bridge::CommandContext&)
//             -> boost::asio::awaitable<std::expected<AppSettings, std::string>> {
//           co_return co_await settings.update(std::move(args.settings));
//         });
//     registry.add("get_app_settings", [&settings](const bridge::CommandContext&) -> ... { ... });
//   }
//
// The argument record's fields must be the command's keys in the catalogue's
// order (argument_decoding.h); a body answers std::expected<R, std::string>
// where R is boost::json::value, void (answers null) or anything the JSON
// codec writes. A wiring mistake (unknown name, arguments that do not match,
// a command wired twice) is a programming error: add() ends the program with
// a message naming it; try_add() reports it instead.
//
// Wiring happens before the server starts; afterwards the registry is only
// read, from any thread.

#include "common/json/record.h"
#include "desktop/bridge/argument_decoding.h"
#include "desktop/bridge/command_catalogue.h"
#include "desktop/bridge/invocation.h"

#include <boost/asio/awaitable.hpp>

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace zazava::bridge {

template <class T = boost::json::value>
using CommandTask = boost::asio::awaitable<std::expected<T, std::string>>;

class CommandRegistry {
 public:
  using Handler =
      std::function<boost::asio::awaitable<CommandResult>(Payload payload, CommandContext context)>;

  CommandRegistry();
  CommandRegistry(const CommandRegistry&) = delete;
  CommandRegistry& operator=(const CommandRegistry&) = delete;

  // A command with arguments: Body(Args, const CommandContext&).
  template <json::HasRecordTraits Args, class Body>
  void add(std::string_view name, Body body) {
    or_die(try_add<Args>(name, std::move(body)));
  }
  template <json::HasRecordTraits Args, class Body>
  std::expected<void, std::string> try_add(std::string_view name, Body body);

  // A command without arguments: Body(const CommandContext&).
  template <class Body>
  void add(std::string_view name, Body body) {
    or_die(try_add(name, std::move(body)));
  }
  template <class Body>
  std::expected<void, std::string> try_add(std::string_view name, Body body);

  // A shell plug-in command ("plugin:<plug-in>|<command>") that the windows'
  // permission set grants: Body(boost::json::value args, const CommandContext&).
  template <class Body>
  void add_plugin(std::string_view key, Body body);

  bool is_wired(std::string_view name) const;
  const Handler& handler(const CommandSpec& command) const { return handlers_[command.index]; }
  // Null for a plug-in command nobody has wired.
  const Handler* plugin_handler(std::string_view key) const;

  // Turns a body's answer into the command's JSON result.
  template <class R>
  static CommandResult to_result(std::expected<R, std::string> answer);

 private:
  std::expected<const CommandSpec*, std::string> claim(std::string_view name) const;
  void install(const CommandSpec& command, Handler handler);
  static void or_die(std::expected<void, std::string> outcome);

  template <class Args, class Body>
  static boost::asio::awaitable<CommandResult> run_with_arguments(const CommandSpec* command,
                                                                  std::shared_ptr<Body> body,
                                                                  Payload payload,
                                                                  CommandContext context);
  template <class Body>
  static boost::asio::awaitable<CommandResult> run_without_arguments(std::shared_ptr<Body> body,
                                                                     CommandContext context);

  std::vector<Handler> handlers_;
  std::vector<bool> wired_;
  std::map<std::string, Handler, std::less<>> plugin_handlers_;
};

// --- implementation ----------------------------------------------------------------

template <class R>
CommandResult CommandRegistry::to_result(std::expected<R, std::string> answer) {
  if (!answer) return std::unexpected(std::move(answer.error()));
  if constexpr (std::is_void_v<R>) {
    return boost::json::value(nullptr);
  } else if constexpr (std::is_same_v<R, boost::json::value>) {
    return std::move(*answer);
  } else {
    return json::to_value(*answer);
  }
}

template <class Args, class Body>
boost::asio::awaitable<CommandResult> CommandRegistry::run_with_arguments(
    const CommandSpec* command, std::shared_ptr<Body> body, Payload payload,
    CommandContext context) {
  auto args = decode_arguments<Args>(*command, payload);
  if (!args) co_return std::unexpected(std::move(args.error()));
  co_return to_result(co_await (*body)(std::move(*args), std::as_const(context)));
}

template <class Body>
boost::asio::awaitable<CommandResult> CommandRegistry::run_without_arguments(
    std::shared_ptr<Body> body, CommandContext context) {
  co_return to_result(co_await (*body)(std::as_const(context)));
}

template <json::HasRecordTraits Args, class Body>
std::expected<void, std::string> CommandRegistry::try_add(std::string_view name, Body body) {
  auto command = claim(name);
  if (!command) return std::unexpected(std::move(command.error()));
  if (auto mismatch = argument_record_mismatch<Args>(**command)) {
    return std::unexpected("command " + std::string(name) + ": " + *mismatch);
  }
  auto shared = std::make_shared<Body>(std::move(body));
  install(**command, [spec = *command, shared](Payload payload, CommandContext context) {
    return run_with_arguments<Args>(spec, shared, std::move(payload), std::move(context));
  });
  return {};
}

template <class Body>
std::expected<void, std::string> CommandRegistry::try_add(std::string_view name, Body body) {
  auto command = claim(name);
  if (!command) return std::unexpected(std::move(command.error()));
  if (!(*command)->arguments.empty()) {
    return std::unexpected("command " + std::string(name) +
                           " takes arguments; wire it with add<Args>()");
  }
  auto shared = std::make_shared<Body>(std::move(body));
  install(**command, [shared](Payload, CommandContext context) {
    return run_without_arguments(shared, std::move(context));
  });
  return {};
}

template <class Body>
void CommandRegistry::add_plugin(std::string_view key, Body body) {
  if (!is_granted_plugin_command(key)) {
    or_die(
        std::unexpected("plug-in command " + std::string(key) + " is not granted to any window"));
  }
  auto shared = std::make_shared<Body>(std::move(body));
  plugin_handlers_.insert_or_assign(
      std::string(key),
      [shared](Payload payload, CommandContext context) -> boost::asio::awaitable<CommandResult> {
        boost::json::value args;
        if (auto* value = std::get_if<boost::json::value>(&payload)) args = std::move(*value);
        co_return to_result(co_await (*shared)(std::move(args), std::as_const(context)));
      });
}

}  // namespace zazava::bridge
