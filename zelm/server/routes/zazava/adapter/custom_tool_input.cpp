#include "zelm/server/routes/zazava/adapter/custom_tool_input.h"

#include <array>

namespace zelm::target_route {

namespace {

bool is_json_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t skip_json_space(std::string_view text, std::size_t position) {
  while (position < text.size() && is_json_space(text[position]))
    ++position;
  return position;
}

}  // namespace

std::string encode_code_point(std::uint32_t code_point) {
  std::string out;
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
  return out;
}

std::optional<std::pair<std::uint16_t, std::size_t>> parse_hex4(std::string_view text,
                                                                std::size_t position) {
  if (position + 4 > text.size()) return std::nullopt;
  std::uint16_t value = 0;
  for (std::size_t i = position; i < position + 4; ++i) {
    const char c = text[i];
    std::uint16_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint16_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint16_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint16_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = static_cast<std::uint16_t>(value * 16 + digit);
  }
  return std::pair{value, position + 4};
}

std::optional<std::pair<std::string, std::size_t>> decode_json_escape(std::string_view text,
                                                                      std::size_t position) {
  if (position >= text.size()) return std::nullopt;
  const char c = text[position];
  switch (c) {
    case '"':
    case '\\':
    case '/':
      return std::pair{std::string(1, c), position + 1};
    case 'b':
      return std::pair{std::string("\b"), position + 1};
    case 'f':
      return std::pair{std::string("\f"), position + 1};
    case 'n':
      return std::pair{std::string("\n"), position + 1};
    case 'r':
      return std::pair{std::string("\r"), position + 1};
    case 't':
      return std::pair{std::string("\t"), position + 1};
    case 'u':
      break;
    default:
      return std::nullopt;
  }
  const auto high = parse_hex4(text, position + 1);
  if (!high) return std::nullopt;
  const auto unit = high->first;
  if (unit >= 0xDC00 && unit <= 0xDFFF) return std::nullopt;
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    auto next = high->second;
    if (next + 1 >= text.size() || text[next] != '\\' || text[next + 1] != 'u') return std::nullopt;
    const auto low = parse_hex4(text, next + 2);
    if (!low || low->first < 0xDC00 || low->first > 0xDFFF) return std::nullopt;
    const std::uint32_t code_point =
        0x10000 + ((static_cast<std::uint32_t>(unit) - 0xD800) * 0x400) + (low->first - 0xDC00);
    return std::pair{encode_code_point(code_point), low->second};
  }
  return std::pair{encode_code_point(unit), high->second};
}

DecodedString decode_partial_json_string(std::string_view text, std::size_t position) {
  DecodedString result;
  while (position < text.size()) {
    const char c = text[position];
    if (c == '"') {
      result.closed = true;
      result.end = position + 1;
      return result;
    }
    if (c == '\\') {
      auto escape = decode_json_escape(text, position + 1);
      if (!escape) {
        result.stopped_at_escape = true;
        result.end = position;
        return result;
      }
      result.text += escape->first;
      position = escape->second;
      continue;
    }
    result.text.push_back(c);
    ++position;
  }
  result.end = position;
  return result;
}

std::optional<std::size_t> find_partial_json_string_value(std::string_view text,
                                                          std::span<const std::string_view> keys) {
  std::size_t position = 0;
  for (;;) {
    const auto quote = text.find('"', position);
    if (quote == std::string_view::npos) return std::nullopt;
    const auto candidate = decode_partial_json_string(text, quote + 1);
    if (!candidate.closed) return std::nullopt;
    const auto after = candidate.end;
    bool matches = false;
    for (const auto key : keys) {
      if (candidate.text == key) matches = true;
    }
    if (matches) {
      const auto next = skip_json_space(text, after);
      if (next < text.size() && text[next] == ':') {
        const auto value = skip_json_space(text, next + 1);
        if (value >= text.size()) return std::nullopt;
        if (text[value] == '"') return value + 1;
        return std::nullopt;
      }
    }
    position = after;
  }
}

std::optional<std::string> partial_custom_tool_input(std::string_view arguments, bool apply_patch) {
  static constexpr std::array<std::string_view, 2> kPatchKeys{"patch", "input"};
  static constexpr std::array<std::string_view, 1> kInputKeys{"input"};
  const auto keys = apply_patch ? std::span<const std::string_view>(kPatchKeys)
                                : std::span<const std::string_view>(kInputKeys);
  const auto position = find_partial_json_string_value(arguments, keys);
  if (!position) return std::nullopt;
  return decode_partial_json_string(arguments, *position).text;
}

}  // namespace zelm::target_route
