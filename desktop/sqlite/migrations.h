#pragma once

// Embedded schema migrations with a bookkeeping table in the same file: one
// row per applied migration with its SHA-384 digest, so that a migration that
// was changed after it shipped, or a file written by a newer build, is refused
// instead of silently diverging.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include <SQLiteCpp/Database.h>

namespace zazava::sqlite {

struct Migration {
  std::int64_t version;
  std::string_view description;
  std::string_view sql;  // one or more statements
};

// The table that records applied migrations.
inline constexpr std::string_view kMigrationsTable = "_migrations";

// Applies, in ascending version order, every migration not yet recorded; each
// in its own transaction. Fails without touching the schema when the record
// holds a partly applied migration, a version not in `migrations`, or a digest
// that differs from the migration's SQL text. Safe against another process
// migrating the same file at the same time.
std::expected<void, std::string> run_migrations(SQLite::Database& database,
                                                std::span<const Migration> migrations);

// SHA-384 of the text, 48 bytes.
std::string sha384(std::string_view text);

}  // namespace zazava::sqlite
