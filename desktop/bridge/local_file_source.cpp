#include "desktop/bridge/local_file_source.h"

#include "common/net/extractors.h"
#include "common/text/unicode_text.h"
#include "common/util/file_descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <spdlog/spdlog.h>

#include <array>
#include <cerrno>
#include <cstring>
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
  // Non-blocking, so that a FIFO under the path cannot hold the server.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!file.valid()) {
    const int error = errno;
    spdlog::debug("[zazava bridge] local file {} unreadable: {}", path, std::strerror(error));
    return error == EACCES || error == EPERM ? refusal(http::status::forbidden, "Forbidden")
                                             : refusal(http::status::not_found, "Not Found");
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return refusal(http::status::not_found, "Not Found");
  }
  if (static_cast<std::uint64_t>(info.st_size) > kMaxLocalFileBytes) {
    return refusal(http::status::payload_too_large, "Payload Too Large");
  }
  std::string bytes;
  bytes.resize(static_cast<std::size_t>(info.st_size));
  // The file is served as it was when it was opened: bytes appended while it
  // is read are left out, a shortened file ends early.
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      spdlog::debug("[zazava bridge] local file {} read failed: {}", path, std::strerror(errno));
      return refusal(http::status::not_found, "Not Found");
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  auto response =
      net::make_response(http::status::ok, std::move(bytes), local_file_content_type(path));
  response.message.set("Content-Security-Policy", kLocalFilePolicy);
  response.message.set("X-Content-Type-Options", "nosniff");
  response.message.set("Cross-Origin-Resource-Policy", "same-origin");
  response.message.set(http::field::cache_control, "no-store");
  return response;
}

}  // namespace zazava::bridge
