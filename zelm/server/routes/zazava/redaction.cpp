#include "zelm/server/routes/zazava/redaction.h"

#include "common/text/unicode_text.h"
#include "zelm/server/routes/zazava/adapter/json_util.h"

#include <boost/json/parse.hpp>

#include <array>

namespace zelm::target_route {

namespace json = boost::json;

namespace {

constexpr std::size_t kMaxJsonDepth = 127;
constexpr std::array<std::string_view, 7> kSecretKeyWords{
    "authorization", "bearer", "apikey", "token", "secret", "password", "credential"};
constexpr std::array<std::string_view, 3> kBearerPrefixes{"Bearer ", "bearer ", "BEARER "};

bool is_secret_key(std::string_view key) {
  std::string folded;
  for (const char c : key) {
    if (c >= 'A' && c <= 'Z') {
      folded.push_back(static_cast<char>(c + 32));
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      folded.push_back(c);
    }
  }
  for (const auto word : kSecretKeyWords) {
    if (folded.find(word) != std::string::npos) return true;
  }
  return false;
}

// Length in bytes of the token that starts at `from`: up to white space or
// one of the terminators.
std::size_t token_length(std::string_view text, std::size_t from) {
  std::size_t i = from;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"' || c == '\'' || c == ',' || c == ';' || c == '<' || c == '>') break;
    const auto space = ::zazava::text::find_white_space(text, i);
    if (space == i) break;
    // Advance by one UTF-8 character.
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
      ++i;
  }
  return i - from;
}

std::string mask_after_prefix(std::string_view text, std::string_view prefix) {
  std::string out;
  std::size_t position = 0;
  for (;;) {
    const auto found = text.find(prefix, position);
    if (found == std::string_view::npos) {
      out.append(text.substr(position));
      return out;
    }
    const auto token_start = found + prefix.size();
    out.append(text.substr(position, token_start - position));
    out += kRedactedMask;
    position = token_start + token_length(text, token_start);
  }
}

}  // namespace

void redact_json_value(json::value& value) {
  switch (value.kind()) {
    case json::kind::string:
      value = json::string(redact_secrets(value.get_string()));
      return;
    case json::kind::array:
      for (auto& element : value.get_array())
        redact_json_value(element);
      return;
    case json::kind::object:
      for (auto& member : value.get_object()) {
        if (is_secret_key(member.key())) {
          member.value() = kRedactedMask;
        } else {
          redact_json_value(member.value());
        }
      }
      return;
    default:
      return;
  }
}

std::string redact_secrets(std::string_view text) {
  if (::zazava::text::trim_white_space(text).empty()) return std::string(text);
  json::parse_options options;
  options.max_depth = kMaxJsonDepth;
  boost::system::error_code ec;
  auto value =
      json::parse(json::string_view(text.data(), text.size()), ec, json::storage_ptr(), options);
  if (!ec) {
    redact_json_value(value);
    return sorted_json(value);
  }
  std::string current(text);
  for (const auto prefix : kBearerPrefixes)
    current = mask_after_prefix(current, prefix);
  return current;
}

}  // namespace zelm::target_route
