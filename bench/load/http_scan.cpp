#include "bench/load/http_scan.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace zazava::bench {
namespace {

// The value of header `name` (lowercase) in `head`.
std::optional<std::string_view> header(std::string_view head, std::string_view name) {
  for (std::size_t at = head.find("\r\n"); at != std::string_view::npos;) {
    const auto start = at + 2;
    const auto end = head.find("\r\n", start);
    const auto line = head.substr(start, end == std::string_view::npos ? end : end - start);
    const auto colon = line.find(':');
    if (colon == name.size() && std::ranges::equal(line.substr(0, colon), name, [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == b;
        })) {
      auto value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ')
        value.remove_prefix(1);
      return value;
    }
    at = end;
  }
  return std::nullopt;
}

// The end of a chunked body starting at `data`, or none while incomplete.
std::optional<std::size_t> chunked_body_size(std::string_view data) {
  std::size_t at = 0;
  for (;;) {
    const auto line_end = data.find("\r\n", at);
    if (line_end == std::string_view::npos) return std::nullopt;
    std::size_t size = 0;
    const auto digits = data.substr(at, line_end - at);
    if (std::from_chars(digits.data(), digits.data() + digits.size(), size, 16).ec != std::errc{})
      return std::nullopt;
    at = line_end + 2;
    if (size == 0) {
      // No trailers are sent by the servers measured here.
      if (data.size() < at + 2) return std::nullopt;
      return at + 2;
    }
    at += size + 2;
    if (data.size() < at) return std::nullopt;
  }
}

}  // namespace

std::optional<std::size_t> content_length(std::string_view head) {
  const auto value = header(head, "content-length");
  if (!value) return std::nullopt;
  std::size_t length = 0;
  if (std::from_chars(value->data(), value->data() + value->size(), length).ec != std::errc{})
    return std::nullopt;
  return length;
}

bool is_chunked(std::string_view head) {
  const auto value = header(head, "transfer-encoding");
  return value && value->find("chunked") != std::string_view::npos;
}

std::optional<std::size_t> complete_message_size(std::string_view data) {
  const auto end = data.find("\r\n\r\n");
  if (end == std::string_view::npos) return std::nullopt;
  const auto head = data.substr(0, end + 2);
  const std::size_t body_start = end + 4;
  if (is_chunked(head)) {
    const auto body = chunked_body_size(data.substr(body_start));
    if (!body) return std::nullopt;
    return body_start + *body;
  }
  const std::size_t length = content_length(head).value_or(0);
  if (data.size() < body_start + length) return std::nullopt;
  return body_start + length;
}

}  // namespace zazava::bench
