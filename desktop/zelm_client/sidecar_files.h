#pragma once

// Where the `zelm` sidecar lives on disk: its executable (environment
// override, configured custom path, or the copy shipped beside the desktop
// program), its state folder and its two log files.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/process/environment.h"
#include "desktop/app_state_db/zelm_store_record.h"
#include "desktop/zelm_client/zelm_host.h"

namespace zazava::zelm_client {

inline constexpr std::string_view kZelmBinVariable = "ZAZAVA_ZELM_BIN";
inline constexpr std::string_view kZelmExecutableName = "zelm";
inline constexpr std::string_view kZelmStateFolder = "zelm-sidecar";
inline constexpr std::string_view kZelmStdoutLog = "zelm-sidecar-stdout.log";
inline constexpr std::string_view kZelmStderrLog = "zelm-sidecar-stderr.log";

struct ResolvedZelmBinary {
  std::filesystem::path path;
  std::vector<std::string> args;  // always empty: the sidecar takes none
  std::string source;             // "env-bin", "custom" or "bundled"
  std::optional<std::filesystem::path> cwd;
};

// First match wins: $ZAZAVA_ZELM_BIN (trimmed; a set but missing path is an
// error), the runtime's custom path when binaryMode is "custom", else `zelm`
// in the desktop executable's folder or its `resources` subfolder.
std::expected<ResolvedZelmBinary, std::string> locate_zelm_binary(const ZelmShellPaths& paths,
                                                                  const app_state::ZelmStore& store,
                                                                  const process::Environment& env);

// <app data>/zelm-sidecar, created when missing.
std::expected<std::filesystem::path, std::string> zelm_state_dir(const ZelmShellPaths& paths);

// <app log folder>/<file_name>, created when missing and opened for
// appending (never truncated); the path to hand the child as its output.
std::expected<std::filesystem::path, std::string> open_zelm_sidecar_log(const ZelmShellPaths& paths,
                                                                        std::string_view file_name);

}  // namespace zazava::zelm_client
