#include "desktop/bridge/command_registry.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <cstdlib>

namespace zazava::bridge {
namespace {

// The body of every command that no area has wired yet: the arguments are
// still checked against the catalogue, then the call is refused by name.
boost::asio::awaitable<CommandResult> not_available_yet(const CommandSpec* command,
                                                        Payload payload) {
  if (auto checked = check_arguments(*command, payload); !checked) {
    co_return std::unexpected(std::move(checked.error()));
  }
  co_return std::unexpected(fmt::format("Command {} is not available yet: {} is not built",
                                        command->name, area_title(command->area)));
}

}  // namespace

CommandRegistry::CommandRegistry() {
  const auto commands = command_catalogue();
  handlers_.reserve(commands.size());
  for (const auto& command : commands) {
    handlers_.push_back([spec = &command](Payload payload, CommandContext) {
      return not_available_yet(spec, std::move(payload));
    });
  }
  wired_.assign(commands.size(), false);
}

std::expected<const CommandSpec*, std::string> CommandRegistry::claim(std::string_view name) const {
  const CommandSpec* command = find_command(name);
  if (command == nullptr) {
    return std::unexpected(fmt::format("{} is no command of the catalogue", name));
  }
  if (wired_[command->index]) {
    return std::unexpected(fmt::format("command {} is wired twice", name));
  }
  return command;
}

void CommandRegistry::install(const CommandSpec& command, Handler handler) {
  handlers_[command.index] = std::move(handler);
  wired_[command.index] = true;
}

void CommandRegistry::or_die(std::expected<void, std::string> outcome) {
  if (outcome) return;
  spdlog::critical("[zazava bridge] command wiring: {}", outcome.error());
  std::abort();
}

bool CommandRegistry::is_wired(std::string_view name) const {
  const CommandSpec* command = find_command(name);
  return command != nullptr && wired_[command->index];
}

const CommandRegistry::Handler* CommandRegistry::plugin_handler(std::string_view key) const {
  const auto found = plugin_handlers_.find(key);
  return found == plugin_handlers_.end() ? nullptr : &found->second;
}

}  // namespace zazava::bridge
