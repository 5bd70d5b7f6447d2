#pragma once

// One piece of database work on a leased connection of a pool, with every
// failure (no free connection, a statement that throws, a column that does
// not decode) turned into its text, for the caller to wrap in its message.

#include <expected>
#include <string>
#include <type_traits>
#include <utility>

#include "desktop/sqlite/connection_pool.h"

namespace zazava::sqlite {

template <class Work>
auto run_on_connection(const ConnectionPool& pool, Work&& work)
    -> std::expected<std::invoke_result_t<Work&, SQLite::Database&>, std::string> {
  using Result = std::invoke_result_t<Work&, SQLite::Database&>;
  auto connection = pool.acquire();
  if (!connection) return std::unexpected(std::move(connection.error()));
  try {
    if constexpr (std::is_void_v<Result>) {
      work(**connection);
      return {};
    } else {
      return work(**connection);
    }
  } catch (const std::exception& error) {
    return std::unexpected(describe_sqlite_error(error));
  }
}

}  // namespace zazava::sqlite
