#pragma once

// Binding record members to statement parameters: texts, optional texts
// (absent binds NULL) and unsigned times (stored as signed 64-bit integers),
// and the reading rule of stored times (a value below 1 reads as 0).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <SQLiteCpp/Statement.h>

namespace zazava::sqlite {

inline void bind_text(SQLite::Statement& statement, int index, std::string_view text) {
  statement.bind(index, std::string(text));
}

inline void bind_optional_text(SQLite::Statement& statement, int index,
                               const std::optional<std::string>& text) {
  if (text) {
    statement.bind(index, *text);
  } else {
    statement.bind(index);
  }
}

inline void bind_u64(SQLite::Statement& statement, int index, std::uint64_t value) {
  statement.bind(index, static_cast<std::int64_t>(value));
}

inline void bind_optional_u64(SQLite::Statement& statement, int index,
                              const std::optional<std::uint64_t>& value) {
  if (value) {
    bind_u64(statement, index, *value);
  } else {
    statement.bind(index);
  }
}

inline void bind_bool(SQLite::Statement& statement, int index, bool value) {
  statement.bind(index, value ? 1 : 0);
}

// A stored time as the records hold it: values below 1 read as 0.
inline std::uint64_t stored_time(std::int64_t value) {
  return value < 1 ? 0 : static_cast<std::uint64_t>(value);
}
inline std::optional<std::uint64_t> stored_time(const std::optional<std::int64_t>& value) {
  if (!value) return std::nullopt;
  return stored_time(*value);
}

}  // namespace zazava::sqlite
