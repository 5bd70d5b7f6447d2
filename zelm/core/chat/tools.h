#pragma once

// Tools a chat completion request declares (member "tools", and the legacy
// "functions" as bare Function records), how the model is to choose among
// them ("tool_choice") and the stream options ("stream_options"). Nothing
// here is compared with a list of allowed values.

#include <optional>
#include <string>
#include <variant>

#include <boost/json/value.hpp>

#include "zelm/core/chat/wire_record.h"

namespace zelm::chat {

struct Function {
  std::string name{};
  std::optional<std::string> description{};
  std::optional<boost::json::value> parameters{};  // any JSON value, held as sent
};

struct Tool {
  std::string type{};  // any text; no default
  Function function{};
};

struct ToolChoiceFunctionSpec {
  std::string name{};
};

struct ToolChoiceFunction {
  std::string type{};
  ToolChoiceFunctionSpec function{};
};

// A mode text ("auto", "none", "required" or any other), or the naming of
// one function. Anything else is "data did not match any variant of untagged
// enum ToolChoice".
struct ToolChoice : std::variant<std::string, ToolChoiceFunction> {
  using variant::variant;
};

struct StreamOptions {
  std::optional<bool> include_usage{};
};

}  // namespace zelm::chat

namespace zazava::json {

template <>
struct RecordTraits<zelm::chat::Function> : zelm::chat::WireRecord {
  using R = zelm::chat::Function;
  static constexpr std::string_view name = "Function";
  static constexpr auto fields = std::tuple{field("name", &R::name).required(),
                                            field("description", &R::description).skip_if_absent(),
                                            field("parameters", &R::parameters).skip_if_absent()};
};

template <>
struct RecordTraits<zelm::chat::Tool> : zelm::chat::WireRecord {
  using R = zelm::chat::Tool;
  static constexpr std::string_view name = "Tool";
  static constexpr auto fields =
      std::tuple{field("type", &R::type).required(), field("function", &R::function).required()};
};

template <>
struct RecordTraits<zelm::chat::ToolChoiceFunctionSpec> : zelm::chat::WireRecord {
  static constexpr std::string_view name = "ToolChoiceFunctionSpec";
  static constexpr auto fields =
      std::tuple{field("name", &zelm::chat::ToolChoiceFunctionSpec::name).required()};
};

template <>
struct RecordTraits<zelm::chat::ToolChoiceFunction> : zelm::chat::WireRecord {
  using R = zelm::chat::ToolChoiceFunction;
  static constexpr std::string_view name = "ToolChoiceFunction";
  static constexpr auto fields =
      std::tuple{field("type", &R::type).required(), field("function", &R::function).required()};
};

template <>
struct UntaggedTraits<zelm::chat::ToolChoice> {
  static constexpr std::string_view name = "ToolChoice";
};

template <>
struct RecordTraits<zelm::chat::StreamOptions> : zelm::chat::WireRecord {
  static constexpr std::string_view name = "StreamOptions";
  static constexpr auto fields = std::tuple{
      field("include_usage", &zelm::chat::StreamOptions::include_usage).skip_if_absent()};
};

}  // namespace zazava::json
