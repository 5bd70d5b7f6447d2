#pragma once

// symphony.sqlite: the orchestration database. This opens (creating when
// missing) the file with the connection settings of the house; the
// orchestration store adds its schema as migrations here.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "desktop/sqlite/connection_pool.h"

namespace zazava::symphony {

inline constexpr std::string_view kSymphonyFileName = "symphony.sqlite";

using SymphonyPool = sqlite::ConnectionPool;

// Errors: "Failed to create {folder}: ...", "Failed to open Symphony sqlite
// {path}: ...", "Failed to enable Symphony sqlite foreign keys: ...",
// "Failed to migrate Symphony sqlite {path}: ...".
std::expected<SymphonyPool, std::string> open_symphony_db(const std::filesystem::path& path);

}  // namespace zazava::symphony
