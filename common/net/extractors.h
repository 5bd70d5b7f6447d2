#pragma once

#include "common/net/http_types.h"
#include "common/net/request_context.h"

#include <boost/json/value.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zazava::net {

// Typed pieces of a request for handlers. Each either yields its value or the
// rejection that the handler returns as it is (plain-text answers, the same
// texts for every route of a server).

inline constexpr std::uint64_t kDefaultJsonBodyLimit = 2'097'152;

// The body of a JSON request, after the checks every JSON route shares:
// - a Content-Type whose subtype is "json" or ends in "+json", else 400
//   "Content type error";
// - at most `limit` bytes, else 413 "JSON payload ({} bytes) is larger than
//   allowed (limit: {} bytes)." when Content-Length says so up front, or
//   "JSON payload has exceeded limit ({} bytes)." when found while reading.
boost::asio::awaitable<std::expected<std::string_view, Rejection>> json_payload(
    RequestContext& ctx, std::uint64_t limit = kDefaultJsonBodyLimit);

// The body parsed as a JSON value (nested at most json::kMaxNestingDepth
// levels); a body that does not parse gives 400
// "Json deserialize error: {message} at line {l} column {c}".
boost::asio::awaitable<std::expected<boost::json::value, Rejection>> json_value_body(
    RequestContext& ctx, std::uint64_t limit = kDefaultJsonBodyLimit);

// The parse step of json_value_body, for a handler that read the payload
// itself (to read it straight into a record, and parse it as a value only to
// explain a failure).
std::expected<boost::json::value, Rejection> parse_json_payload(std::string_view payload);

// The body read into a record by `reader` (text -> std::expected<T, message>);
// a reader failure gives 400 "Json deserialize error: " and its message.
template <typename T, typename Reader>
boost::asio::awaitable<std::expected<T, Rejection>> json_body(
    RequestContext& ctx, Reader reader, std::uint64_t limit = kDefaultJsonBodyLimit);

Rejection json_deserialize_rejection(std::string_view reader_message);

// Percent-decodes `text`; a malformed escape stays as written.
std::string percent_decode(std::string_view text);

// Percent-encodes every byte but the unreserved characters (letters, digits,
// "-", "_", ".", "~"): the form of a URL path segment or query value.
std::string percent_encode(std::string_view text);

// True for "application/json", "application/problem+json; charset=utf-8", ...
bool is_json_content_type(std::string_view content_type);

// Line and column (from 1) of byte `offset` of `text`, as JSON readers report.
std::pair<std::size_t, std::size_t> line_and_column(std::string_view text, std::size_t offset);

// Query pairs in order, percent-decoded ("+" stays "+").
using QueryPairs = std::vector<std::pair<std::string, std::string>>;
QueryPairs parse_query(std::string_view query);
std::optional<std::string> query_param(const RequestContext& ctx, std::string_view name);

// The peer address in its normal text form, or "unknown" without one.
std::string peer_address_text(const RequestContext& ctx);

// True when every byte is a tab or visible ASCII (32..126): the values that
// header readers here accept.
bool is_visible_ascii(std::string_view value);

// ---------------------------------------------------------------------------

template <typename T, typename Reader>
boost::asio::awaitable<std::expected<T, Rejection>> json_body(RequestContext& ctx, Reader reader,
                                                              std::uint64_t limit) {
  auto payload = co_await json_payload(ctx, limit);
  if (!payload) co_return std::unexpected(std::move(payload.error()));
  auto record = reader(*payload);
  if (!record) co_return std::unexpected(json_deserialize_rejection(record.error()));
  co_return std::move(*record);
}

}  // namespace zazava::net
