#pragma once

// The fixed set of commands the front end calls by name (command_table.inc),
// with what the bridge needs to know of each: how it runs, who owns its body,
// who may call it and which arguments it reads from the call's payload.

#include <cstdint>
#include <span>
#include <string_view>

namespace zazava::bridge {

enum class CommandKind : std::uint8_t {
  // Runs and answers before the next call of its window is read.
  direct,
  // Runs as a task on the runtime; answers when it ends, in any order.
  task,
};

enum class CommandArea : std::uint8_t {
#define ZAZAVA_COMMAND_AREA(id, title) id,
#include "desktop/bridge/command_areas.inc"
#undef ZAZAVA_COMMAND_AREA
};

// What a command receives from the call besides its arguments.
enum class Injected : std::uint8_t { none, window, webview, voice };

// Who may call a command (the windows' permission set).
enum class Access : std::uint8_t {
  // Pages of the application's own origin in the application windows.
  app_windows,
  // The same, and the built-in browser's web views on any HTTP(S) page.
  app_windows_and_browser_host,
  // Matched by the dispatcher but granted to no window.
  nobody,
};

enum class ArgumentType : std::uint8_t {
  text,
  boolean,
  u16,
  u32,
  u64,
  i32,
  i64,
  f64,
  text_list,
  record,
  record_list,
  any,
};

struct ArgumentSpec {
  std::string_view key;
  ArgumentType type = ArgumentType::any;
  bool optional = false;
  // For records and record lists: the record's name, when it has one.
  std::string_view record_name;
};

struct CommandSpec {
  std::string_view name;
  CommandKind kind = CommandKind::task;
  CommandArea area{};
  Injected injected = Injected::none;
  Access access = Access::app_windows;
  std::span<const ArgumentSpec> arguments;
  // Position in command_catalogue().
  std::size_t index = 0;
};

// Every command, ordered by name length and then by bytes.
std::span<const CommandSpec> command_catalogue();

// The command of exactly this name (same length, same bytes), or null. A name
// of a length no command has is ruled out without comparing; nothing is
// allocated.
const CommandSpec* find_command(std::string_view name) noexcept;

std::string_view area_title(CommandArea area) noexcept;

// The shell plug-in commands granted to the application windows, as
// "plugin:<plug-in>|<command>", sorted.
std::span<const std::string_view> granted_plugin_commands();
bool is_granted_plugin_command(std::string_view key) noexcept;

inline constexpr std::string_view kPluginCommandPrefix = "plugin:";

}  // namespace zazava::bridge
