#pragma once

// The front end's build as the program carries it: one blob of
// Brotli-compressed files and its index, both generated at build time
// (embed_web_build.cpp writes web_assets_table.cpp into the build folder).

#include <cstddef>
#include <span>
#include <string_view>

namespace zazava::embedded_web {

struct EmbeddedFile {
  std::string_view path;  // "/index.html", "/zazava-context.json"
  std::size_t offset;     // of the compressed bytes in the blob
  std::size_t compressed_size;
  std::size_t size;  // once decompressed
};

// Sorted by path (byte order).
std::span<const EmbeddedFile> embedded_files();
std::span<const unsigned char> embedded_blob();

}  // namespace zazava::embedded_web
