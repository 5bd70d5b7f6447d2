#include "desktop/sqlite/migrations.h"

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <vector>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <fmt/format.h>

#include "desktop/sqlite/connection_pool.h"

namespace zazava::sqlite {
namespace {

using Checksums = std::map<std::int64_t, std::string>;

const Migration* find_migration(std::span<const Migration> migrations, std::int64_t version) {
  for (const Migration& migration : migrations) {
    if (migration.version == version) return &migration;
  }
  return nullptr;
}

void create_migrations_table(SQLite::Database& database) {
  database.exec(
      fmt::format("CREATE TABLE IF NOT EXISTS {} ("
                  "version BIGINT PRIMARY KEY, "
                  "description TEXT NOT NULL, "
                  "installed_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                  "success BOOLEAN NOT NULL, "
                  "checksum BLOB NOT NULL, "
                  "execution_time BIGINT NOT NULL)",
                  kMigrationsTable));
}

std::optional<std::int64_t> first_failed_version(SQLite::Database& database) {
  SQLite::Statement query(database, fmt::format("SELECT version FROM {} WHERE success = false "
                                                "ORDER BY version LIMIT 1",
                                                kMigrationsTable));
  if (query.executeStep()) return query.getColumn(0).getInt64();
  return std::nullopt;
}

Checksums applied_checksums(SQLite::Database& database) {
  SQLite::Statement query(
      database, fmt::format("SELECT version, checksum FROM {} ORDER BY version", kMigrationsTable));
  Checksums applied;
  while (query.executeStep()) {
    const SQLite::Column checksum = query.getColumn(1);
    applied.emplace(query.getColumn(0).getInt64(),
                    std::string(static_cast<const char*>(checksum.getBlob()),
                                static_cast<std::size_t>(checksum.getBytes())));
  }
  return applied;
}

std::optional<std::string> recorded_checksum(SQLite::Database& database, std::int64_t version) {
  SQLite::Statement query(
      database, fmt::format("SELECT checksum FROM {} WHERE version = ?", kMigrationsTable));
  query.bind(1, version);
  if (!query.executeStep()) return std::nullopt;
  const SQLite::Column checksum = query.getColumn(0);
  return std::string(static_cast<const char*>(checksum.getBlob()),
                     static_cast<std::size_t>(checksum.getBytes()));
}

std::expected<void, std::string> check_unchanged(const Migration& migration,
                                                 const std::string& recorded) {
  if (recorded != sha384(migration.sql)) {
    return std::unexpected(fmt::format("migration {} was previously applied but has been modified",
                                       migration.version));
  }
  return {};
}

// Applies one migration. The write lock is taken before looking again at the
// record: another process opening the same file may have applied it since we
// read the record, and running an ALTER TABLE twice would fail.
std::expected<void, std::string> apply(SQLite::Database& database, const Migration& migration) {
  const auto started = std::chrono::steady_clock::now();
  database.exec("BEGIN IMMEDIATE");
  try {
    if (auto recorded = recorded_checksum(database, migration.version)) {
      database.exec("COMMIT");
      return check_unchanged(migration, *recorded);
    }
    database.exec(std::string(migration.sql));
    SQLite::Statement record(database,
                             fmt::format("INSERT INTO {} (version, description, success, checksum, "
                                         "execution_time) VALUES (?, ?, true, ?, -1)",
                                         kMigrationsTable));
    const std::string checksum = sha384(migration.sql);
    record.bind(1, migration.version);
    record.bind(2, std::string(migration.description));
    record.bind(3, checksum.data(), static_cast<int>(checksum.size()));
    record.exec();
    database.exec("COMMIT");
  } catch (const std::exception& error) {
    try {
      database.exec("ROLLBACK");
    } catch (const std::exception&) {
      // The transaction is already gone (SQLite rolls back on some errors).
    }
    return std::unexpected(fmt::format("while executing migration {}: {}", migration.version,
                                       describe_sqlite_error(error)));
  }
  const auto elapsed_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - started)
                              .count();
  SQLite::Statement timing(
      database,
      fmt::format("UPDATE {} SET execution_time = ? WHERE version = ?", kMigrationsTable));
  timing.bind(1, static_cast<std::int64_t>(elapsed_ms));
  timing.bind(2, migration.version);
  timing.exec();
  return {};
}

}  // namespace

std::string sha384(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha384(), nullptr);
  return std::string(reinterpret_cast<const char*>(digest), length);
}

std::expected<void, std::string> run_migrations(SQLite::Database& database,
                                                std::span<const Migration> migrations) {
  try {
    create_migrations_table(database);
    if (auto failed = first_failed_version(database)) {
      return std::unexpected(
          fmt::format("migration {} is partially applied; fix and remove row from `{}` table",
                      *failed, kMigrationsTable));
    }
    const Checksums applied = applied_checksums(database);
    for (const auto& [version, checksum] : applied) {
      const Migration* migration = find_migration(migrations, version);
      if (migration == nullptr) {
        return std::unexpected(fmt::format(
            "migration {} was previously applied but is missing in the resolved migrations",
            version));
      }
      if (auto unchanged = check_unchanged(*migration, checksum); !unchanged) return unchanged;
    }
    std::vector<const Migration*> ordered;
    for (const Migration& migration : migrations)
      ordered.push_back(&migration);
    std::ranges::sort(ordered, {}, &Migration::version);
    for (const Migration* migration : ordered) {
      if (applied.contains(migration->version)) continue;
      if (auto applied_now = apply(database, *migration); !applied_now) return applied_now;
    }
    return {};
  } catch (const std::exception& error) {
    return std::unexpected(describe_sqlite_error(error));
  }
}

}  // namespace zazava::sqlite
