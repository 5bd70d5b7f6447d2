#pragma once

// Fragments of a streamed answer that a choice's delta carries: reasoning,
// tool calls (addressed by the position of their call) and a legacy
// function call. Read from parsed JSON values (zazava::json::from_value).

#include <cstdint>
#include <optional>
#include <string>

#include "zelm/core/chat/wire_record.h"

namespace zelm::chat {

struct ThinkingDelta {
  std::optional<std::string> content{};
  std::optional<bool> is_start{};
  std::optional<bool> is_complete{};
};

struct FunctionCallDelta {
  std::optional<std::string> name{};
  std::optional<std::string> arguments{};  // a fragment of the arguments' JSON text
};

struct ToolCallDelta {
  std::uint32_t index = 0;
  std::optional<std::string> id{};
  std::optional<std::string> type{};  // as sent; no default
  std::optional<FunctionCallDelta> function{};
};

}  // namespace zelm::chat

namespace zazava::json {

template <>
struct RecordTraits<zelm::chat::ThinkingDelta> : zelm::chat::WireRecord {
  using R = zelm::chat::ThinkingDelta;
  static constexpr std::string_view name = "ThinkingDelta";
  static constexpr auto fields =
      std::tuple{field("content", &R::content), field("is_start", &R::is_start),
                 field("is_complete", &R::is_complete)};
};

template <>
struct RecordTraits<zelm::chat::FunctionCallDelta> : zelm::chat::WireRecord {
  using R = zelm::chat::FunctionCallDelta;
  static constexpr std::string_view name = "FunctionCallDelta";
  static constexpr auto fields =
      std::tuple{field("name", &R::name), field("arguments", &R::arguments)};
};

template <>
struct RecordTraits<zelm::chat::ToolCallDelta> : zelm::chat::WireRecord {
  using R = zelm::chat::ToolCallDelta;
  static constexpr std::string_view name = "ToolCallDelta";
  static constexpr auto fields =
      std::tuple{field("index", &R::index).required(), field("id", &R::id), field("type", &R::type),
                 field("function", &R::function)};
};

}  // namespace zazava::json
