#pragma once

// Decoding a command's arguments from the call's payload: one argument after
// the other in the command's order, each under its camelCase key; the first
// that fails ends the call with
//   invalid args `{key}` for command `{command}`: {reason}
// where the reason is a missing key, a bytes payload or the JSON reader's own
// message for a value of the wrong type or shape.

#include "common/json/record.h"
#include "common/json/value_source.h"
#include "desktop/bridge/command_catalogue.h"
#include "desktop/bridge/invocation.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <concepts>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace zazava::bridge {

std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason);

// The payload member of one argument: the value, null when an optional
// argument has none (absent or JSON null), or the refusal text.
std::expected<const boost::json::value*, std::string> find_argument(const CommandSpec& command,
                                                                    const ArgumentSpec& argument,
                                                                    const Payload& payload);

// Checks every argument against the type the catalogue gives it; used for the
// commands whose bodies are not wired, so that callers still learn of bad
// arguments first.
std::expected<void, std::string> check_arguments(const CommandSpec& command,
                                                 const Payload& payload);

// --- typed arguments ------------------------------------------------------------
//
// A command's arguments as a record whose fields are the command's keys in
// the catalogue's order; optional keys are std::optional members:
//
//   struct ListThreadsArgs {
//     std::string workspace_id;
//     std::optional<std::string> cursor;
//     std::optional<std::uint32_t> limit;
//     std::optional<std::string> profile_id;
//   };
//   template <> struct zazava::json::RecordTraits<ListThreadsArgs> {
//     static constexpr std::string_view name = "ListThreadsArgs";
//     static constexpr auto fields = std::tuple{
//         json::field("workspaceId", &ListThreadsArgs::workspace_id),
//         json::field("cursor", &ListThreadsArgs::cursor),
//         json::field("limit", &ListThreadsArgs::limit),
//         json::field("profileId", &ListThreadsArgs::profile_id)};
//   };

namespace detail {

template <class T>
struct OptionalMember : std::false_type {
  using type = T;
};
template <class T>
struct OptionalMember<std::optional<T>> : std::true_type {
  using type = T;
};

template <class T>
struct VectorMember : std::false_type {};
template <class T>
struct VectorMember<std::vector<T>> : std::true_type {
  using element = T;
};

// Whether a member of type T can hold an argument of this type.
template <class T>
constexpr bool holds_argument_type(ArgumentType type) {
  using json::HasEnumTraits;
  switch (type) {
    case ArgumentType::text:
      return std::same_as<T, std::string> || HasEnumTraits<T>;
    case ArgumentType::boolean:
      return std::same_as<T, bool>;
    case ArgumentType::u16:
      return std::same_as<T, std::uint16_t>;
    case ArgumentType::u32:
      return std::same_as<T, std::uint32_t>;
    case ArgumentType::u64:
      return std::same_as<T, std::uint64_t>;
    case ArgumentType::i32:
      return std::same_as<T, std::int32_t>;
    case ArgumentType::i64:
      return std::same_as<T, std::int64_t>;
    case ArgumentType::f64:
      return std::same_as<T, double>;
    case ArgumentType::text_list:
      return std::same_as<T, std::vector<std::string>>;
    case ArgumentType::record:
      return std::is_class_v<T> && !std::same_as<T, std::string> && !VectorMember<T>::value;
    case ArgumentType::record_list:
      if constexpr (VectorMember<T>::value) {
        using E = typename VectorMember<T>::element;
        return std::is_class_v<E> && !std::same_as<E, std::string>;
      } else {
        return std::same_as<T, boost::json::value>;
      }
    case ArgumentType::any:
      return std::same_as<T, boost::json::value>;
  }
  return false;
}

template <class Field>
std::optional<std::string> field_mismatch(const ArgumentSpec& argument, const Field& field) {
  using Member = typename Field::Member;
  using Inner = typename OptionalMember<Member>::type;
  if (field.name != argument.key) {
    return "field `" + std::string(field.name) + "` stands where the key `" +
           std::string(argument.key) + "` is expected";
  }
  if (OptionalMember<Member>::value && !argument.optional) {
    return "key `" + std::string(argument.key) + "` is required but its member is optional";
  }
  const bool any_without_optional =
      argument.type == ArgumentType::any && std::same_as<Member, boost::json::value>;
  if (!OptionalMember<Member>::value && argument.optional && !any_without_optional) {
    return "key `" + std::string(argument.key) + "` is optional but its member is not";
  }
  if (!holds_argument_type<Inner>(argument.type)) {
    return "member of key `" + std::string(argument.key) + "` has the wrong type";
  }
  return std::nullopt;
}

}  // namespace detail

// Why `Args` cannot carry the arguments of `command`, or none when it can.
template <json::HasRecordTraits Args>
std::optional<std::string> argument_record_mismatch(const CommandSpec& command) {
  constexpr auto& fields = json::RecordTraits<Args>::fields;
  constexpr std::size_t count = std::tuple_size_v<std::remove_cvref_t<decltype(fields)>>;
  if (count != command.arguments.size()) {
    return std::string(json::RecordTraits<Args>::name) + " has " + std::to_string(count) +
           " fields; the command has " + std::to_string(command.arguments.size()) + " arguments";
  }
  std::optional<std::string> problem;
  std::size_t index = 0;
  std::apply(
      [&](const auto&... field) {
        ((problem = problem ? problem : detail::field_mismatch(command.arguments[index++], field)),
         ...);
      },
      fields);
  return problem;
}

// Decodes the arguments into `Args` (checked with argument_record_mismatch
// when the body was wired).
template <json::HasRecordTraits Args>
std::expected<Args, std::string> decode_arguments(const CommandSpec& command,
                                                  const Payload& payload) {
  Args args{};
  std::optional<std::string> failure;
  std::size_t index = 0;
  auto decode_one = [&](const auto& field) {
    if (failure) return;
    using Field = std::remove_cvref_t<decltype(field)>;
    const ArgumentSpec& argument = command.arguments[index++];
    auto member = find_argument(command, argument, payload);
    if (!member) {
      failure = std::move(member.error());
      return;
    }
    if (*member == nullptr) return;  // an optional argument without a value
    json::ValueSource source(**member);
    if (!Field::FieldCodec::read(source, args.*(field.member))) {
      failure = invalid_args(argument.key, command.name, source.error());
    }
  };
  std::apply([&](const auto&... field) { (decode_one(field), ...); },
             json::RecordTraits<Args>::fields);
  if (failure) return std::unexpected(std::move(*failure));
  return args;
}

}  // namespace zazava::bridge
