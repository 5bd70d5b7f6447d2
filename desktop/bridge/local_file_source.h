#pragma once

// Local files that pages show by path (skin images, pet sprite sheets,
// images attached to a message). A page turns an absolute path into an
// address under the application origin,
//
//   /local-file/<percent-encoded path>?label=<window>&token=<window token>
//
// and the bridge answers it once the window's token checks (bridge_server).
// Every path may be asked for; only regular files are served, and every
// answer carries a policy that keeps a file opened as a page from running
// anything.

#include "common/net/http_types.h"

#include <cstdint>
#include <string_view>

namespace zazava::bridge {

inline constexpr std::string_view kLocalFilePathPrefix = "/local-file/";
// Larger files are refused rather than read into memory whole.
inline constexpr std::uint64_t kMaxLocalFileBytes = 256ull * 1024 * 1024;

// The content type a local file is served with, by its extension.
std::string_view local_file_content_type(std::string_view path);

// The answer for the percent-encoded path that follows the prefix.
net::Response serve_local_file(std::string_view encoded_path);

}  // namespace zazava::bridge
