#pragma once

// The reasoning ("thinking") that comes with a chat message, tagged by the
// member "type": reasoning text with an optional signature, a block of
// reasoning, or reasoning that was redacted.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "zelm/core/chat/wire_record.h"

namespace zelm::chat {

struct ThinkingText {
  std::string text{};
  std::optional<std::string> signature{};
};

struct ThinkingBlock {
  std::string thinking{};
  std::optional<std::string> block_type{};
};

struct ThinkingRedacted {
  std::optional<std::uint32_t> token_count{};
};

struct ThinkingContent : std::variant<ThinkingText, ThinkingBlock, ThinkingRedacted> {
  using variant::variant;
};

}  // namespace zelm::chat

namespace zazava::json {

template <>
struct RecordTraits<zelm::chat::ThinkingText> : zelm::chat::WireRecord {
  using R = zelm::chat::ThinkingText;
  static constexpr std::string_view name = "Text";
  static constexpr auto fields = std::tuple{field("text", &R::text).required(),
                                            field("signature", &R::signature).skip_if_absent()};
};

template <>
struct RecordTraits<zelm::chat::ThinkingBlock> : zelm::chat::WireRecord {
  using R = zelm::chat::ThinkingBlock;
  static constexpr std::string_view name = "Block";
  static constexpr auto fields = std::tuple{field("thinking", &R::thinking).required(),
                                            field("block_type", &R::block_type).skip_if_absent()};
};

template <>
struct RecordTraits<zelm::chat::ThinkingRedacted> : zelm::chat::WireRecord {
  static constexpr std::string_view name = "Redacted";
  static constexpr auto fields =
      std::tuple{field("token_count", &zelm::chat::ThinkingRedacted::token_count).skip_if_absent()};
};

template <>
struct TaggedTraits<zelm::chat::ThinkingContent> {
  static constexpr std::string_view name = "ThinkingContent";
  static constexpr std::string_view tag = "type";
  static constexpr std::array variants{TaggedVariant{"text", "Text"},
                                       TaggedVariant{"block", "Block"},
                                       TaggedVariant{"redacted", "Redacted"}};
};

}  // namespace zazava::json
