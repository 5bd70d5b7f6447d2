#pragma once

// app-state.sqlite: the desktop program's keyed JSON documents, workspace and
// thread tables and turn telemetry. Two processes open it at the same time
// (the desktop program and the workspace session broker), each with a pool of
// its own; the write-ahead log and a 5 s busy time-out let them share it.
//
// Everything here blocks; callers run it on the blocking thread pool.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "desktop/sqlite/connection_pool.h"

namespace zazava::app_state {

inline constexpr std::string_view kAppStateFileName = "app-state.sqlite";

// The one handle through which a process reaches app-state.sqlite.
using AppStatePool = sqlite::ConnectionPool;

// Creates the folder chain (new folders 0700) and the file (0600) when
// missing, opens the pool and brings the schema to the last migration.
// Errors: "Failed to create {folder}: ...", "Failed to open app-state sqlite
// {path}: ...", "Failed to enable app-state sqlite foreign keys: ...",
// "Failed to migrate app-state sqlite {path}: ...".
std::expected<AppStatePool, std::string> open_app_state_db(const std::filesystem::path& path);

}  // namespace zazava::app_state
