#include "desktop/embedded_web/embedded_asset_source.h"

#include "desktop/embedded_web/embedded_table.h"

#include <brotli/decode.h>
#include <fmt/format.h>

#include <algorithm>

namespace zazava::embedded_web {
namespace {

std::expected<std::string, std::string> decompress(const EmbeddedFile& file) {
  const auto blob = embedded_blob();
  if (file.offset > blob.size() || file.compressed_size > blob.size() - file.offset) {
    return std::unexpected(fmt::format("{} lies outside the embedded table", file.path));
  }
  std::string bytes(file.size, '\0');
  std::size_t decoded = bytes.size();
  const auto result =
      BrotliDecoderDecompress(file.compressed_size, blob.data() + file.offset, &decoded,
                              reinterpret_cast<std::uint8_t*>(bytes.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != file.size) {
    return std::unexpected(fmt::format("{} does not decompress", file.path));
  }
  return bytes;
}

class EmbeddedAssetSource final : public bridge::AssetSource {
 public:
  std::expected<std::string, std::string> read(std::string_view path) const override {
    const auto files = embedded_files();
    const auto found = std::ranges::lower_bound(files, path, {}, &EmbeddedFile::path);
    if (found == files.end() || found->path != path) {
      return std::unexpected(fmt::format("{} is not in the embedded front end", path));
    }
    return decompress(*found);
  }

  std::string describe() const override { return "the front end built into the program"; }
};

}  // namespace

std::shared_ptr<const bridge::AssetSource> embedded_asset_source() {
  return std::make_shared<EmbeddedAssetSource>();
}

}  // namespace zazava::embedded_web
