#pragma once

// Runs blocking statements of app-state.sqlite on a pooled connection and
// turns every failure (no free connection, SQLite, a stored value of the
// wrong type) into one error text. Internal to this library.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>
#include <fmt/format.h>

#include "desktop/app_state_db/app_state_db.h"
#include "desktop/sqlite/pooled_work.h"

namespace zazava::app_state::detail {

// Runs `work` on a pooled connection; a failure becomes `describe(cause)`.
template <class Work, class Describe>
auto with_connection(const AppStatePool& pool, Work&& work, Describe&& describe)
    -> std::expected<decltype(work(std::declval<SQLite::Database&>())), std::string> {
  auto done = sqlite::run_on_connection(pool, std::forward<Work>(work));
  if (!done) return std::unexpected(describe(done.error()));
  return done;
}

// Runs `body` inside one transaction; its failure (or an exception) rolls
// everything back.
// `start_error` and `commit_error` lead the texts of those two failures.
template <class Body>
std::expected<void, std::string> in_transaction(const AppStatePool& pool,
                                                std::string_view start_error,
                                                std::string_view commit_error, Body&& body) {
  auto connection = pool.acquire();
  if (!connection) {
    return std::unexpected(fmt::format("{}: {}", start_error, connection.error()));
  }
  std::optional<SQLite::Transaction> transaction;
  try {
    transaction.emplace(**connection, SQLite::TransactionBehavior::IMMEDIATE);
  } catch (const std::exception& error) {
    return std::unexpected(
        fmt::format("{}: {}", start_error, sqlite::describe_sqlite_error(error)));
  }
  if (auto done = body(**connection); !done) return done;  // the transaction rolls back
  try {
    transaction->commit();
  } catch (const std::exception& error) {
    return std::unexpected(
        fmt::format("{}: {}", commit_error, sqlite::describe_sqlite_error(error)));
  }
  return {};
}

// Times read from the tables: a stored negative value reads as 0.
inline std::uint64_t non_negative(std::int64_t value) {
  return value < 0 ? 0 : static_cast<std::uint64_t>(value);
}
inline std::optional<std::uint64_t> non_negative(std::optional<std::int64_t> value) {
  if (!value) return std::nullopt;
  return non_negative(*value);
}

}  // namespace zazava::app_state::detail
