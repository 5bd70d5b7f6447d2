#include "desktop/bridge/local_file_source.h"

#include "common/net/extractors.h"
#include "common/text/unicode_text.h"
#include "common/util/regular_file.h"

#include <spdlog/spdlog.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>

namespace zazava::bridge {

namespace http = net::http;

namespace {

// A file opened as a page (an SVG, an HTML file) must not run scripts under
// the application origin, and no other origin may embed it.
constexpr std::string_view kLocalFilePolicy =
    "default-src 'none'; style-src 'unsafe-inline'; sandbox";

net::Response refusal(http::status status, std::string_view text) {
  auto response = net::make_text_response(status, std::string(text));
  response.message.set(http::field::cache_control, "no-store");
  return response;
}

}  // namespace

std::string_view local_file_content_type(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kTypes{{
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".avif", "image/avif"},
      {".bmp", "image/bmp"},
      {".ico", "image/x-icon"},
      {".svg", "image/svg+xml"},
      {".tif", "image/tiff"},
      {".tiff", "image/tiff"},
      {".json", "application/json"},
      {".txt", "text/plain; charset=utf-8"},
  }};
  const std::string extension =
      text::to_ascii_lower(std::filesystem::path(path).extension().string());
  for (const auto& [known, type] : kTypes) {
    if (extension == known) return type;
  }
  return "application/octet-stream";
}

net::Response serve_local_file(std::string_view encoded_path) {
  const std::string path = net::percent_decode(encoded_path);
  if (!path.starts_with('/') || path.find('\0') != std::string::npos) {
    return refusal(http::status::bad_request, "Bad Request: not an absolute path");
  }
  // Regular files only, opened without blocking: a FIFO under the path
  // cannot hold the server.
  auto bytes = read_regular_file(path, kMaxLocalFileBytes);
  if (!bytes) {
    const FileReadError& failure = bytes.error();
    spdlog::debug("[zazava bridge] local file {} unreadable: {}", path, failure.text());
    if (failure.kind == FileReadError::Kind::too_large) {
      return refusal(http::status::payload_too_large, "Payload Too Large");
    }
    const int error = failure.system_error;
    return error == EACCES || error == EPERM ? refusal(http::status::forbidden, "Forbidden")
                                             : refusal(http::status::not_found, "Not Found");
  }
  auto response =
      net::make_response(http::status::ok, std::move(*bytes), local_file_content_type(path));
  response.message.set("Content-Security-Policy", kLocalFilePolicy);
  response.message.set("X-Content-Type-Options", "nosniff");
  response.message.set("Cross-Origin-Resource-Policy", "same-origin");
  response.message.set(http::field::cache_control, "no-store");
  return response;
}

}  // namespace zazava::bridge
