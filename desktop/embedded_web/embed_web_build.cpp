// Build tool: turns the front end's build (web/dist) into the table that the
// program carries inside itself.
//
//   zazava_embed_web --dist web/dist --out-dir DIR
//
// Every file of the build's inventory (zazava-context.json, which lists the
// served files without their source maps) and the inventory itself are
// Brotli-compressed into DIR/web_assets.bin; DIR/web_assets_table.cpp
// includes that blob with the assembler's .incbin (so its size costs the
// compiler nothing) and holds the index sorted by path. Each file is checked
// against the size and SHA-256 the inventory gives for it, so a build folder
// that changed after its inventory was written fails here instead of
// serving pages whose script hashes do not match.
//
// Compressing at the highest quality is slow, so DIR/compressed/ keeps each
// compressed file under its SHA-256: a new front-end build compresses only
// the files that changed.

#include "common/util/atomic_file.h"
#include "common/util/sha256.h"

#include <brotli/encode.h>
#include <fmt/format.h>
#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using zazava::sha256_hex;

constexpr std::string_view kInventoryPath = "/zazava-context.json";
constexpr int kQuality = BROTLI_MAX_QUALITY;
constexpr int kWindowBits = BROTLI_MAX_WINDOW_BITS;
constexpr unsigned kMaxThreads = 4;

struct BuildFile {
  std::string path;  // "/index.html"
  std::optional<std::string> expected_sha256 = {};
  std::optional<std::uint64_t> expected_size = {};
  std::string compressed = {};
  std::uint64_t size = 0;
  std::string cache_name = {};  // of the compressed file in the cache
};

std::expected<std::string, std::string> compress(std::string_view bytes) {
  std::string out(std::max<std::size_t>(BrotliEncoderMaxCompressedSize(bytes.size()), 64), '\0');
  std::size_t out_size = out.size();
  if (BrotliEncoderCompress(kQuality, kWindowBits, BROTLI_MODE_GENERIC, bytes.size(),
                            reinterpret_cast<const std::uint8_t*>(bytes.data()), &out_size,
                            reinterpret_cast<std::uint8_t*>(out.data())) != BROTLI_TRUE) {
    return std::unexpected(std::string("Brotli compression failed"));
  }
  out.resize(out_size);
  return out;
}

// Reads, checks and compresses one file, through the cache of compressed
// files.
std::expected<void, std::string> prepare(BuildFile& file, const fs::path& dist,
                                         const fs::path& cache) {
  auto bytes = zazava::read_file(dist / fs::path(file.path).relative_path());
  if (!bytes) return std::unexpected(bytes.error());
  const std::string digest = sha256_hex(*bytes);
  if ((file.expected_sha256 && *file.expected_sha256 != digest) ||
      (file.expected_size && *file.expected_size != bytes->size())) {
    return std::unexpected(fmt::format(
        "{} differs from the inventory: rebuild the front end (npm run build)", file.path));
  }
  file.size = bytes->size();
  file.cache_name = fmt::format("{}.q{}.br", digest, kQuality);
  const fs::path cached = cache / file.cache_name;
  if (auto hit = zazava::read_file(cached)) {
    file.compressed = std::move(*hit);
    return {};
  }
  auto compressed = compress(*bytes);
  if (!compressed) return std::unexpected(fmt::format("{}: {}", file.path, compressed.error()));
  file.compressed = std::move(*compressed);
  if (auto kept = zazava::write_file_atomically(cached, file.compressed, 0644); !kept) {
    return std::unexpected(kept.error());
  }
  return {};
}

std::expected<std::vector<BuildFile>, std::string> inventory_files(const fs::path& dist) {
  auto text = zazava::read_file(dist / kInventoryPath.substr(1));
  if (!text) return std::unexpected(text.error());
  boost::system::error_code error;
  const boost::json::value inventory = boost::json::parse(*text, error);
  const auto* assets =
      error || !inventory.is_object() ? nullptr : inventory.as_object().if_contains("assets");
  if (!assets || !assets->is_object()) {
    return std::unexpected(fmt::format("{}: no `assets` object", kInventoryPath));
  }
  std::vector<BuildFile> files;
  files.push_back({.path = std::string(kInventoryPath)});
  for (const auto& [path, entry] : assets->as_object()) {
    BuildFile file{.path = std::string(path)};
    if (const auto* object = entry.if_object()) {
      if (const auto* sha = object->if_contains("sha256"); sha && sha->is_string())
        file.expected_sha256 = std::string(sha->as_string());
      if (const auto* size = object->if_contains("size"); size && size->is_number()) {
        boost::system::error_code not_a_size;
        const auto value = size->to_number<std::uint64_t>(not_a_size);
        if (!not_a_size) file.expected_size = value;
      }
    }
    files.push_back(std::move(file));
  }
  // The program finds a path by binary search over byte order.
  std::ranges::sort(files, {}, &BuildFile::path);
  return files;
}

std::expected<void, std::string> prepare_all(std::vector<BuildFile>& files, const fs::path& dist,
                                             const fs::path& cache) {
  std::atomic<std::size_t> next{0};
  std::mutex failure_mutex;
  std::string failure;
  auto work = [&] {
    for (std::size_t i = next++; i < files.size(); i = next++) {
      if (auto prepared = prepare(files[i], dist, cache); !prepared) {
        std::lock_guard lock(failure_mutex);
        if (failure.empty()) failure = prepared.error();
      }
    }
  };
  std::vector<std::jthread> workers;
  const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
  for (unsigned i = 0; i < count; ++i)
    workers.emplace_back(work);
  workers.clear();
  if (!failure.empty()) return std::unexpected(failure);
  return {};
}

// Compressed files that no longer belong to the build.
void prune_cache(const fs::path& cache, const std::set<std::string>& kept) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(cache, error)) {
    if (!kept.contains(entry.path().filename().string())) fs::remove(entry.path(), error);
  }
}

// A C++ string literal of any bytes: octal escapes outside printable ASCII.
std::string cpp_literal(std::string_view text) {
  std::string out = "\"";
  for (const unsigned char c : text) {
    if (c < 0x20 || c > 0x7e || c == '"' || c == '\\' || c == '?') {
      out += fmt::format("\\{:03o}", c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string table_source(const std::vector<BuildFile>& files, const fs::path& blob,
                         std::string_view blob_digest, std::uint64_t blob_size) {
  std::string index;
  std::uint64_t offset = 0;
  for (const auto& file : files) {
    index += fmt::format("    {{{}, {}, {}, {}}},\n", cpp_literal(file.path), offset,
                         file.compressed.size(), file.size);
    offset += file.compressed.size();
  }
  return fmt::format(
      R"(// Generated by zazava_embed_web from the front end's build; not edited by hand.
#include "desktop/embedded_web/embedded_table.h"

// The local label names the blob's content: a compiler cache does not see the
// file that .incbin reads, but it sees this text.
__asm__(
    ".pushsection .rodata\n"
    ".balign 16\n"
    ".globl zazava_embedded_web_blob\n"
    ".hidden zazava_embedded_web_blob\n"
    "zazava_embedded_web_blob:\n"
    ".Lzazava_embedded_web_{}:\n"
    ".incbin \"{}\"\n"
    ".popsection\n");

extern "C" __attribute__((visibility("hidden"))) const unsigned char zazava_embedded_web_blob[];

namespace zazava::embedded_web {{
namespace {{

constexpr std::size_t kBlobSize = {};
constexpr EmbeddedFile kFiles[] = {{
{}}};

}}  // namespace

std::span<const EmbeddedFile> embedded_files() {{
  return kFiles;
}}

std::span<const unsigned char> embedded_blob() {{
  return {{zazava_embedded_web_blob, kBlobSize}};
}}

}}  // namespace zazava::embedded_web
)",
      blob_digest, blob.string(), blob_size, index);
}

std::expected<void, std::string> run(const fs::path& dist, const fs::path& out_dir) {
  const fs::path blob_path = fs::absolute(out_dir / "web_assets.bin");
  // The path goes into an assembler string as it is.
  if (blob_path.string().find_first_of("\"\\\n") != std::string::npos) {
    return std::unexpected(fmt::format("unusable output folder {}", out_dir.string()));
  }
  const fs::path cache = out_dir / "compressed";
  std::error_code error;
  fs::create_directories(cache, error);
  if (error) return std::unexpected(fmt::format("{}: {}", cache.string(), error.message()));

  auto files = inventory_files(dist);
  if (!files) return std::unexpected(files.error());
  if (auto prepared = prepare_all(*files, dist, cache); !prepared) return prepared;

  std::string blob;
  std::set<std::string> kept;
  std::uint64_t original_bytes = 0;
  for (const auto& file : *files) {
    blob += file.compressed;
    original_bytes += file.size;
    kept.insert(file.cache_name);
  }
  prune_cache(cache, kept);
  if (auto written = zazava::write_file_atomically(blob_path, blob, 0644); !written) {
    return written;
  }
  const std::string source =
      table_source(*files, blob_path, sha256_hex(blob).substr(0, 32), blob.size());
  if (auto written = zazava::write_file_atomically(out_dir / "web_assets_table.cpp", source, 0644);
      !written) {
    return written;
  }
  std::printf("[embed web] %zu files, %llu bytes compressed to %zu\n", files->size(),
              static_cast<unsigned long long>(original_bytes), blob.size());
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<fs::path> dist;
  std::optional<fs::path> out_dir;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view name = argv[i];
    if (name == "--dist") dist = argv[i + 1];
    if (name == "--out-dir") out_dir = argv[i + 1];
  }
  if (!dist || !out_dir) {
    std::fprintf(stderr, "usage: zazava_embed_web --dist DIR --out-dir DIR\n");
    return 2;
  }
  if (auto done = run(*dist, *out_dir); !done) {
    std::fprintf(stderr, "zazava_embed_web: %s\n", done.error().c_str());
    return 1;
  }
  return 0;
}
