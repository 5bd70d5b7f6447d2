#include "desktop/bridge/asset_source.h"

#include "common/util/atomic_file.h"

#include <fmt/format.h>

namespace zazava::bridge {
namespace {

class FolderAssetSource final : public AssetSource {
 public:
  explicit FolderAssetSource(std::filesystem::path root) : root_(std::move(root)) {}

  // Paths come from the inventory, which the store has checked to stay
  // below the root.
  std::expected<std::string, std::string> read(std::string_view path) const override {
    return read_file(root_ / std::filesystem::path(path).relative_path());
  }

  std::string describe() const override { return fmt::format("the folder {}", root_.string()); }

 private:
  std::filesystem::path root_;
};

}  // namespace

std::shared_ptr<const AssetSource> folder_asset_source(std::filesystem::path root) {
  return std::make_shared<FolderAssetSource>(std::move(root));
}

}  // namespace zazava::bridge
