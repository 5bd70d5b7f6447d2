#include "common/net/extractors.h"

#include "common/json/depth_limit.h"

#include <boost/json/stream_parser.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace zazava::net {

namespace {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view trim_ascii(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

bool is_token(std::string_view text) {
  if (text.empty()) return false;
  return std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return std::isalnum(c) ||
           std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
  });
}

}  // namespace

static int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (std::isalnum(c) != 0 || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0f]);
    }
  }
  return out;
}

bool is_json_content_type(std::string_view content_type) {
  std::string_view essence = content_type.substr(0, content_type.find(';'));
  essence = trim_ascii(essence);
  const auto slash = essence.find('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view type = essence.substr(0, slash);
  const std::string_view subtype = essence.substr(slash + 1);
  if (!is_token(type) || !is_token(subtype)) return false;
  const std::string lowered = ascii_lower(subtype);
  return lowered == "json" || (lowered.size() > 5 && lowered.ends_with("+json"));
}

std::pair<std::size_t, std::size_t> line_and_column(std::string_view text, std::size_t offset) {
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return {line, column};
}

Rejection json_deserialize_rejection(std::string_view reader_message) {
  return reject(make_text_response(http::status::bad_request,
                                   fmt::format("Json deserialize error: {}", reader_message)));
}

boost::asio::awaitable<std::expected<std::string_view, Rejection>> json_payload(
    RequestContext& ctx, std::uint64_t limit) {
  const auto content_type = ctx.header(http::field::content_type);
  if (!content_type || !is_json_content_type(*content_type)) {
    co_return std::unexpected(
        reject(make_text_response(http::status::bad_request, "Content type error")));
  }
  if (const auto length = ctx.head().find(http::field::content_length);
      length != ctx.head().end()) {
    std::uint64_t declared = 0;
    const std::string_view text = length->value();
    const bool numeric = !text.empty() && std::all_of(text.begin(), text.end(),
                                                      [](char c) { return c >= '0' && c <= '9'; });
    if (numeric && text.size() < 20) declared = std::stoull(std::string(text));
    if (numeric && (text.size() >= 20 || declared > limit)) {
      co_return std::unexpected(reject(make_text_response(
          http::status::payload_too_large,
          fmt::format("JSON payload ({} bytes) is larger than allowed (limit: {} bytes).",
                      text.size() >= 20 ? std::string(text) : std::to_string(declared), limit))));
    }
  }
  auto body = co_await ctx.body(limit);
  if (!body) {
    switch (body.error().kind) {
      case BodyReadError::Kind::kDeclaredTooLarge:
        co_return std::unexpected(reject(make_text_response(
            http::status::payload_too_large,
            fmt::format("JSON payload ({} bytes) is larger than allowed (limit: {} bytes).",
                        body.error().declared_length, limit))));
      case BodyReadError::Kind::kExceeded:
        co_return std::unexpected(reject(
            make_text_response(http::status::payload_too_large,
                               fmt::format("JSON payload has exceeded limit ({} bytes).", limit))));
      case BodyReadError::Kind::kIo:
        co_return std::unexpected(
            reject(make_text_response(http::status::bad_request, "Error reading request body")));
    }
  }
  co_return *body;
}

std::expected<boost::json::value, Rejection> parse_json_payload(std::string_view payload) {
  boost::json::stream_parser parser(boost::json::storage_ptr(), json::bounded_parse_options());
  boost::system::error_code ec;
  const std::size_t used = parser.write_some(payload.data(), payload.size(), ec);
  if (!ec && used < payload.size()) ec = boost::json::error::extra_data;
  if (!ec) parser.finish(ec);  // a document cut short
  if (!ec) return parser.release();
  const auto [line, column] = line_and_column(payload, used);
  return std::unexpected(json_deserialize_rejection(
      fmt::format("{} at line {} column {}", ec.message(), line, column)));
}

boost::asio::awaitable<std::expected<boost::json::value, Rejection>> json_value_body(
    RequestContext& ctx, std::uint64_t limit) {
  auto payload = co_await json_payload(ctx, limit);
  if (!payload) co_return std::unexpected(std::move(payload.error()));
  co_return parse_json_payload(*payload);
}

QueryPairs parse_query(std::string_view query) {
  QueryPairs pairs;
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view item = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (item.empty()) continue;
    const auto eq = item.find('=');
    pairs.emplace_back(
        percent_decode(item.substr(0, eq)),
        eq == std::string_view::npos ? std::string() : percent_decode(item.substr(eq + 1)));
  }
  return pairs;
}

std::optional<std::string> query_param(const RequestContext& ctx, std::string_view name) {
  for (auto& [key, value] : parse_query(ctx.query())) {
    if (key == name) return std::move(value);
  }
  return std::nullopt;
}

std::string peer_address_text(const RequestContext& ctx) {
  if (!ctx.peer()) return "unknown";
  return ctx.peer()->to_string();
}

bool is_visible_ascii(std::string_view value) {
  return std::all_of(value.begin(), value.end(),
                     [](unsigned char c) { return c == '\t' || (c >= 32 && c <= 126); });
}

}  // namespace zazava::net
