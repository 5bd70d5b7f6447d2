#include "desktop/agent/threads/rollout_readers.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include <boost/json/parse.hpp>

#include "common/text/unicode_text.h"

namespace zazava::agent {
namespace {

std::expected<std::string, std::string> read_text(std::string_view path) {
  std::ifstream in{std::string(path), std::ios::binary};
  if (!in) return std::unexpected(fmt::format("Failed to read {}: {}", path, std::strerror(errno)));
  std::ostringstream buffer;
  buffer << in.rdbuf();
  std::string text = buffer.str();
  if (text::to_valid_utf8(text) != text) {
    return std::unexpected(
        fmt::format("Failed to read {}: stream did not contain valid UTF-8", path));
  }
  return text;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::string_view line =
        text.substr(start, end == std::string_view::npos ? text.npos : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

std::optional<boost::json::value> parse(std::string_view line) {
  boost::system::error_code ec;
  auto value = boost::json::parse(line, ec);
  if (ec) return std::nullopt;
  return value;
}

std::string_view string_member(const boost::json::object& object, std::string_view key) {
  const auto* value = object.if_contains(key);
  return value != nullptr && value->is_string() ? std::string_view(value->get_string())
                                                : std::string_view();
}

// The text of an item's content parts (codex 0.169 rollout items).
std::optional<std::string> item_text(const boost::json::object& item) {
  const auto* content = item.if_contains("content");
  if (content == nullptr || !content->is_array()) return std::nullopt;
  std::string text;
  bool any = false;
  for (const auto& part : content->get_array()) {
    if (!part.is_object()) continue;
    const auto* piece = part.get_object().if_contains("text");
    if (piece == nullptr || !piece->is_string()) continue;
    if (any) text.push_back('\n');
    text.append(piece->get_string());
    any = true;
  }
  if (!any) return std::nullopt;
  return text;
}

}  // namespace

std::optional<std::string> rollout_text_preview(std::string_view text) {
  std::string preview;
  std::size_t chars = 0;
  bool last_was_space = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
    std::string_view piece = text.substr(i, length);
    i += length;
    char32_t cp = c < 0x80 ? c : 0;
    if (c >= 0x80) {
      cp = c & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
      for (std::size_t k = 1; k < piece.size(); ++k)
        cp = (cp << 6) | (piece[k] & 0x3F);
    }
    if (text::is_white_space(cp)) {
      if (!preview.empty() && !last_was_space) {
        preview.push_back(' ');
        ++chars;
        last_was_space = true;
      }
      continue;
    }
    preview.append(piece);
    ++chars;
    last_was_space = false;
    if (chars >= kRolloutPreviewChars) {
      preview.append("\xE2\x80\xA6");
      break;
    }
  }
  std::string trimmed(text::trim_white_space(preview));
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

std::optional<std::string> rollout_message_preview(const boost::json::object& payload) {
  const boost::json::value* value = payload.if_contains("message");
  if (value == nullptr) value = payload.if_contains("text");
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return rollout_text_preview(value->get_string());
}

std::optional<RolloutMessage> classify_rollout_message_role(std::string_view line) {
  auto value = parse(line);
  if (!value || !value->is_object()) return std::nullopt;
  const auto& object = value->get_object();
  if (string_member(object, "type") != "event_msg") return std::nullopt;
  const auto* payload_value = object.if_contains("payload");
  if (payload_value == nullptr || !payload_value->is_object()) return std::nullopt;
  const auto& payload = payload_value->get_object();
  const std::string_view type = string_member(payload, "type");
  if (type == "user_message") return RolloutMessage{"user", rollout_message_preview(payload)};
  if (type == "agent_message") return RolloutMessage{"assistant", rollout_message_preview(payload)};
  if (type == "item_completed") {
    const auto* item = payload.if_contains("item");
    if (item == nullptr || !item->is_object()) return std::nullopt;
    const std::string_view item_type = string_member(item->get_object(), "type");
    const char* role = item_type == "UserMessage"    ? "user"
                       : item_type == "AgentMessage" ? "assistant"
                                                     : nullptr;
    if (role == nullptr) return std::nullopt;
    auto text = item_text(item->get_object());
    return RolloutMessage{role, text ? rollout_text_preview(*text) : std::nullopt};
  }
  return std::nullopt;
}

std::expected<RolloutMessageSummary, std::string> summarize_rollout_messages(
    std::string_view path) {
  auto text = read_text(path);
  if (!text) return std::unexpected(text.error());
  RolloutMessageSummary summary;
  constexpr auto kMax = std::numeric_limits<std::uint32_t>::max();
  for (auto line : split_lines(*text)) {
    auto message = classify_rollout_message_role(line);
    if (!message) continue;
    if (summary.message_count < kMax) ++summary.message_count;
    if (message->role == "user" && summary.user_message_count < kMax) ++summary.user_message_count;
    if (message->preview) {
      summary.last_message_preview = std::move(message->preview);
      summary.last_message_role = std::move(message->role);
    }
  }
  return summary;
}

std::expected<std::optional<std::string>, std::string> read_rollout_forked_from_id(
    std::string_view path) {
  auto text = read_text(path);
  if (!text) return std::unexpected(text.error());
  auto lines = split_lines(*text);
  for (std::size_t i = 0; i < lines.size() && i < kForkMetadataLines; ++i) {
    auto value = parse(lines[i]);
    if (!value || !value->is_object()) continue;
    const auto& object = value->get_object();
    if (string_member(object, "type") != "session_meta") continue;
    const auto* payload = object.if_contains("payload");
    if (payload == nullptr || !payload->is_object()) continue;
    auto id = text::trim_white_space(string_member(payload->get_object(), "forked_from_id"));
    if (!id.empty()) return std::optional<std::string>(std::string(id));
  }
  return std::optional<std::string>();
}

RolloutForkMetadata read_rollout_fork_metadata(const std::optional<std::string>& path) {
  if (!path || text::trim_white_space(*path).empty()) return {std::nullopt, true};
  auto id = read_rollout_forked_from_id(*path);
  if (!id) return {std::nullopt, false};
  return {std::move(*id), true};
}

}  // namespace zazava::agent
