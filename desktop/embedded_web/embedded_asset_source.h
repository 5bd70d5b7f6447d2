#pragma once

// The front end built into the program: the windows are served from it
// unless a build folder is named for development. A file is decompressed
// each time it is read; nothing is read from disk.

#include "desktop/bridge/asset_source.h"

#include <memory>

namespace zazava::embedded_web {

std::shared_ptr<const bridge::AssetSource> embedded_asset_source();

}  // namespace zazava::embedded_web
