#include "desktop/bridge/argument_decoding.h"

#include "common/json/codec.h"

#include <fmt/format.h>

namespace zazava::bridge {
namespace {

template <class T>
std::optional<std::string> read_as(const boost::json::value& value) {
  json::ValueSource source(value);
  T out{};
  if (json::Codec<T>::read(source, out)) return std::nullopt;
  return source.error();
}

// A record the bridge does not know: an object, or (for a named record, which
// the record readers also take by position) an array.
std::optional<std::string> check_record(const boost::json::value& value, std::string_view name) {
  if (value.is_object() || (!name.empty() && value.is_array())) return std::nullopt;
  json::ValueSource source(value);
  source.fail_invalid_type(name.empty() ? std::string("a map") : "struct " + std::string(name));
  return source.error();
}

std::optional<std::string> check_value(const ArgumentSpec& argument,
                                       const boost::json::value& value) {
  switch (argument.type) {
    case ArgumentType::text:
      return read_as<std::string>(value);
    case ArgumentType::boolean:
      return read_as<bool>(value);
    case ArgumentType::u16:
      return read_as<std::uint16_t>(value);
    case ArgumentType::u32:
      return read_as<std::uint32_t>(value);
    case ArgumentType::u64:
      return read_as<std::uint64_t>(value);
    case ArgumentType::i32:
      return read_as<std::int32_t>(value);
    case ArgumentType::i64:
      return read_as<std::int64_t>(value);
    case ArgumentType::f64:
      return read_as<double>(value);
    case ArgumentType::text_list:
      return read_as<std::vector<std::string>>(value);
    case ArgumentType::record:
      return check_record(value, argument.record_name);
    case ArgumentType::record_list: {
      if (auto not_a_list = read_as<std::vector<boost::json::value>>(value)) return not_a_list;
      for (const auto& element : value.get_array()) {
        if (auto problem = check_record(element, argument.record_name)) return problem;
      }
      return std::nullopt;
    }
    case ArgumentType::any:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason);
}

std::expected<const boost::json::value*, std::string> find_argument(const CommandSpec& command,
                                                                    const ArgumentSpec& argument,
                                                                    const Payload& payload) {
  if (std::holds_alternative<BytesPayload>(payload)) {
    return std::unexpected(invalid_args(
        argument.key, command.name,
        fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                    command.name, argument.key)));
  }
  const auto& value = std::get<boost::json::value>(payload);
  const boost::json::value* member = nullptr;
  if (const auto* object = value.if_object()) member = object->if_contains(argument.key);
  if (member == nullptr) {
    if (argument.optional) return nullptr;
    return std::unexpected(invalid_args(
        argument.key, command.name,
        fmt::format("command {} missing required key {}", command.name, argument.key)));
  }
  if (argument.optional && member->is_null()) return nullptr;
  return member;
}

std::expected<void, std::string> check_arguments(const CommandSpec& command,
                                                 const Payload& payload) {
  for (const auto& argument : command.arguments) {
    auto member = find_argument(command, argument, payload);
    if (!member) return std::unexpected(std::move(member.error()));
    if (*member == nullptr) continue;
    if (auto problem = check_value(argument, **member)) {
      return std::unexpected(invalid_args(argument.key, command.name, *problem));
    }
  }
  return {};
}

}  // namespace zazava::bridge
