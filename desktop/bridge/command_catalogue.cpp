#include "desktop/bridge/command_catalogue.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

namespace zazava::bridge {
namespace {

struct CommandRow {
  std::string_view name;
  CommandKind kind;
  CommandArea area;
  Injected injected;
  Access access;
  std::string_view arguments;  // "key:type key?:type ..."
};

constexpr CommandRow kCommandRows[] = {
#define ZAZAVA_COMMAND(name, kind, area, injected, access, arguments) \
  {#name, CommandKind::kind, CommandArea::area, Injected::injected, Access::access, arguments},
#include "desktop/bridge/command_table.inc"
#undef ZAZAVA_COMMAND
};

constexpr std::string_view kAreaTitles[] = {
#define ZAZAVA_COMMAND_AREA(id, title) title,
#include "desktop/bridge/command_areas.inc"
#undef ZAZAVA_COMMAND_AREA
};

constexpr std::string_view kPluginCommands[] = {
#define ZAZAVA_PLUGIN_COMMAND(key) key,
#include "desktop/bridge/plugin_command_table.inc"
#undef ZAZAVA_PLUGIN_COMMAND
};

[[noreturn]] void bad_table(std::string_view name, std::string_view what) {
  spdlog::critical("command table: command {}: {}", name, what);
  std::abort();
}

ArgumentType parse_type(std::string_view name, std::string_view word, std::string_view& record) {
  const auto open = word.find('<');
  if (open != std::string_view::npos) {
    if (word.back() != '>') bad_table(name, word);
    record = word.substr(open + 1, word.size() - open - 2);
    word = word.substr(0, open);
  }
  static constexpr std::pair<std::string_view, ArgumentType> kWords[] = {
      {"text", ArgumentType::text},
      {"bool", ArgumentType::boolean},
      {"u16", ArgumentType::u16},
      {"u32", ArgumentType::u32},
      {"u64", ArgumentType::u64},
      {"i32", ArgumentType::i32},
      {"i64", ArgumentType::i64},
      {"f64", ArgumentType::f64},
      {"text[]", ArgumentType::text_list},
      {"record", ArgumentType::record},
      {"record[]", ArgumentType::record_list},
      {"any", ArgumentType::any},
  };
  for (const auto& [candidate, type] : kWords) {
    if (candidate == word) {
      if (!record.empty() && type != ArgumentType::record && type != ArgumentType::record_list) {
        bad_table(name, word);
      }
      return type;
    }
  }
  bad_table(name, word);
}

// The catalogue, built once from the constant rows. The argument lists live
// in a deque so that the spans into them stay valid.
struct Catalogue {
  std::deque<std::vector<ArgumentSpec>> argument_lists;
  std::vector<CommandSpec> commands;

  Catalogue() {
    for (const auto& row : kCommandRows) {
      auto& arguments = argument_lists.emplace_back();
      std::string_view rest = row.arguments;
      while (!rest.empty()) {
        const auto space = rest.find(' ');
        const std::string_view item = rest.substr(0, space);
        rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
        const auto colon = item.find(':');
        if (colon == std::string_view::npos) bad_table(row.name, item);
        ArgumentSpec spec;
        spec.key = item.substr(0, colon);
        if (spec.key.ends_with('?')) {
          spec.optional = true;
          spec.key.remove_suffix(1);
        }
        spec.type = parse_type(row.name, item.substr(colon + 1), spec.record_name);
        arguments.push_back(spec);
      }
      commands.push_back(CommandSpec{row.name, row.kind, row.area, row.injected, row.access,
                                     std::span<const ArgumentSpec>(arguments)});
    }
    std::sort(commands.begin(), commands.end(), [](const CommandSpec& a, const CommandSpec& b) {
      if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
      return a.name < b.name;
    });
    for (std::size_t i = 0; i < commands.size(); ++i) {
      commands[i].index = i;
      if (i > 0 && commands[i].name == commands[i - 1].name) bad_table(commands[i].name, "twice");
    }
  }
};

const Catalogue& catalogue() {
  static const Catalogue instance;
  return instance;
}

}  // namespace

std::span<const CommandSpec> command_catalogue() {
  return catalogue().commands;
}

const CommandSpec* find_command(std::string_view name) noexcept {
  const auto& commands = catalogue().commands;
  // Commands of the name's length form one run of the sorted list.
  const auto first = std::partition_point(
      commands.begin(), commands.end(), [&](const auto& c) { return c.name.size() < name.size(); });
  if (first == commands.end() || first->name.size() != name.size()) return nullptr;
  const auto last = std::partition_point(
      first, commands.end(), [&](const auto& c) { return c.name.size() == name.size(); });
  const auto found = std::lower_bound(first, last, name,
                                      [](const auto& c, std::string_view n) { return c.name < n; });
  if (found == last || found->name != name) return nullptr;
  return &*found;
}

std::string_view area_title(CommandArea area) noexcept {
  const auto index = static_cast<std::size_t>(area);
  return index < std::size(kAreaTitles) ? kAreaTitles[index] : std::string_view{};
}

std::span<const std::string_view> granted_plugin_commands() {
  return kPluginCommands;
}

bool is_granted_plugin_command(std::string_view key) noexcept {
  return std::binary_search(std::begin(kPluginCommands), std::end(kPluginCommands), key);
}

}  // namespace zazava::bridge
