#pragma once

// Content parts of the message of a DadeZE-shaped upstream answer whose
// content is a JSON array: the seven kinds of ContentPart, in the same
// order, under the names such suppliers use ("input_audio" for audio) and
// only by name, never by index.

#include <expected>
#include <string>
#include <variant>
#include <vector>

#include <boost/json/value.hpp>

#include "zelm/core/chat/content_part.h"

namespace zelm::chat {

// The alternatives of ContentPart itself, so that each kind carries over.
struct DadeZEContentPart : ContentPart::variant {
  using variant::variant;
};

// Each element read as a DadeZEContentPart and carried over into the
// ContentPart kind of the same position with its members unchanged. One
// part that fails to read fails them all: "Failed to parse DadeZE content
// parts: " and the reader's text.
std::expected<std::vector<ContentPart>, std::string> read_dadeze_content_parts(
    const boost::json::array& parts);

}  // namespace zelm::chat

namespace zazava::json {

template <>
struct TaggedTraits<zelm::chat::DadeZEContentPart> {
  static constexpr std::string_view name = "DadeZEContentPart";
  static constexpr std::string_view tag = "type";
  static constexpr std::array variants{
      TaggedVariant{"text", "Text"},         TaggedVariant{"image_url", "ImageUrl"},
      TaggedVariant{"input_audio", "Audio"}, TaggedVariant{"image", "Image"},
      TaggedVariant{"document", "Document"}, TaggedVariant{"tool_result", "ToolResult"},
      TaggedVariant{"tool_use", "ToolUse"}};
};

}  // namespace zazava::json
