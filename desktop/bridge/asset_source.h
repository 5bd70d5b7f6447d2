#pragma once

// Where the front end's build comes from: the table compiled into the
// program (desktop/embedded_web), or a build folder on disk during
// development. A source answers for the paths of the build's inventory
// ("/index.html", "/zazava-context.json"); which of them may be served is
// the inventory's business (asset_store.h), not the source's.

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace zazava::bridge {

class AssetSource {
 public:
  virtual ~AssetSource() = default;

  // The bytes of the file at `path` ("/" and the path below the build's root).
  virtual std::expected<std::string, std::string> read(std::string_view path) const = 0;

  // Where the files come from, for messages ("the folder /x/web/dist").
  virtual std::string describe() const = 0;
};

// The files of a build folder (web/dist), read when they are asked for.
std::shared_ptr<const AssetSource> folder_asset_source(std::filesystem::path root);

}  // namespace zazava::bridge
