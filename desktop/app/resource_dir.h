#pragma once

// Where the desktop program finds the files it ships beside itself (skills,
// default instructions):
//
//   1. $ZAZAVA_RESOURCE_DIR when it is set to an absolute path;
//   2. otherwise <folder of the executable>/../share/zazava.
//
// An installation puts the program in <prefix>/bin and those files in
// <prefix>/share/zazava. The front end is not among them: it is compiled
// into the program, unless $ZAZAVA_WEB_DIR names a build of it to serve
// instead (for working on the front end without rebuilding the program).

#include <filesystem>
#include <optional>
#include <string_view>

#include "common/process/environment.h"

namespace zazava::app {

inline constexpr std::string_view kResourceDirVariable = "ZAZAVA_RESOURCE_DIR";
inline constexpr std::string_view kWebDirVariable = "ZAZAVA_WEB_DIR";

// `executable` is the running program's own file (see running_executable()).
std::filesystem::path resolve_resource_dir(const process::Environment& env,
                                           const std::filesystem::path& executable);

// The running program's file, from /proc/self/exe (not argv[0], which the
// caller chooses); empty when it cannot be read.
std::filesystem::path running_executable();

// The front-end build folder (web/dist) named by $ZAZAVA_WEB_DIR, relative
// to the current folder when it is not absolute; none when unset or empty.
std::optional<std::filesystem::path> development_web_dir(const process::Environment& env);

}  // namespace zazava::app
