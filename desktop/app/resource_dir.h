#pragma once

// Where the desktop program finds the files it ships beside itself: the
// front end's build (web/) first of all.
//
//   1. $ZAZAVA_RESOURCE_DIR when it is set to an absolute path;
//   2. otherwise <folder of the executable>/../share/zazava.
//
// An installation puts the program in <prefix>/bin and the front end in
// <prefix>/share/zazava/web. The build tree has the same shape: the build
// makes <build>/share/zazava/web a link to the front end's build, and the
// program sits in <build>/desktop.

#include <filesystem>
#include <string_view>

#include "common/process/environment.h"

namespace zazava::app {

inline constexpr std::string_view kResourceDirVariable = "ZAZAVA_RESOURCE_DIR";
inline constexpr std::string_view kWebFolder = "web";

// `executable` is the running program's own file (see running_executable()).
std::filesystem::path resolve_resource_dir(const process::Environment& env,
                                           const std::filesystem::path& executable);

// The running program's file, from /proc/self/exe (not argv[0], which the
// caller chooses); empty when it cannot be read.
std::filesystem::path running_executable();

inline std::filesystem::path web_root_in(const std::filesystem::path& resource_dir) {
  return resource_dir / kWebFolder;
}

}  // namespace zazava::app
