#include "zelm/core/chat/dadeze_content_part.h"

#include "common/json/record.h"

namespace zelm::chat {

std::expected<std::vector<ContentPart>, std::string> read_dadeze_content_parts(
    const boost::json::array& parts) {
  std::vector<ContentPart> out;
  out.reserve(parts.size());
  for (const auto& element : parts) {
    auto part = zazava::json::from_value<DadeZEContentPart>(element);
    if (!part) return std::unexpected("Failed to parse DadeZE content parts: " + part.error());
    std::visit([&](auto&& kind) { out.emplace_back(std::move(kind)); },
               static_cast<DadeZEContentPart::variant&&>(std::move(*part)));
  }
  return out;
}

}  // namespace zelm::chat
