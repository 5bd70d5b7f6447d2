#include "common/log/secret_redaction.h"

#include <array>

#include <boost/json/parse.hpp>

#include "common/json/depth_limit.h"
#include "common/json/member_order.h"
#include "common/json/writer.h"
#include "common/text/unicode_text.h"

namespace zazava::log {
namespace {

constexpr std::array<std::string_view, 7> kSecretWords{
    "authorization", "bearer", "apikey", "token", "secret", "password", "credential"};
constexpr std::array<std::string_view, 3> kBearerPrefixes{"Bearer ", "bearer ", "BEARER "};

bool ends_token(char c) {
  return c == '"' || c == '\'' || c == ',' || c == ';' || c == '<' || c == '>';
}

// Bytes of the token that starts at `from`.
std::size_t token_length(std::string_view text, std::size_t from) {
  std::size_t i = from;
  while (i < text.size()) {
    if (ends_token(text[i]) || text::find_white_space(text, i) == i) break;
    ++i;  // one whole UTF-8 character
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
      ++i;
  }
  return i - from;
}

std::string mask_after(std::string_view text, std::string_view prefix) {
  std::string out;
  std::size_t position = 0;
  while (true) {
    const auto found = text.find(prefix, position);
    if (found == std::string_view::npos) {
      out.append(text.substr(position));
      return out;
    }
    const auto token_start = found + prefix.size();
    out.append(text.substr(position, token_start - position));
    out += kSecretMask;
    position = token_start + token_length(text, token_start);
  }
}

}  // namespace

std::string redact_bearer_tokens(std::string_view text) {
  std::string current(text);
  for (const auto prefix : kBearerPrefixes)
    current = mask_after(current, prefix);
  return current;
}

bool is_secret_key(std::string_view key) {
  std::string folded;
  for (const char c : key) {
    if (c >= 'A' && c <= 'Z') {
      folded.push_back(static_cast<char>(c - 'A' + 'a'));
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      folded.push_back(c);
    }
  }
  for (const auto word : kSecretWords) {
    if (folded.find(word) != std::string::npos) return true;
  }
  return false;
}

void redact_json_secrets(boost::json::value& value) {
  switch (value.kind()) {
    case boost::json::kind::string:
      value = boost::json::string(redact_bearer_tokens(value.get_string()));
      return;
    case boost::json::kind::array:
      for (auto& element : value.get_array())
        redact_json_secrets(element);
      return;
    case boost::json::kind::object:
      for (auto& member : value.get_object()) {
        if (is_secret_key(member.key())) {
          member.value() = kSecretMask;
        } else {
          redact_json_secrets(member.value());
        }
      }
      return;
    default:
      return;
  }
}

std::string redact_log_text(std::string_view text) {
  if (text::trim_white_space(text).empty()) return std::string(text);
  // Texts nested deeper than a JSON reader here accepts are cleaned as
  // plain text.
  boost::system::error_code ec;
  auto value = boost::json::parse(boost::json::string_view(text.data(), text.size()), ec,
                                  boost::json::storage_ptr(), json::bounded_parse_options());
  if (ec) return redact_bearer_tokens(text);
  redact_json_secrets(value);
  json::sort_members(value);
  json::TextWriter writer;
  writer.any(value);
  return writer.take();
}

}  // namespace zazava::log
