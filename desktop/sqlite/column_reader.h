#pragma once

// Strict reading of result columns: a stored value of another type than the
// field needs (possible in a file changed by another tool) throws
// ColumnDecodeError with a readable text instead of being coerced.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

namespace zazava::sqlite {

class ColumnDecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads columns of the current row of `statement` by name.
class ColumnReader {
 public:
  explicit ColumnReader(SQLite::Statement& statement) : statement_(statement) {}

  std::int64_t i64(const char* name) const;
  std::optional<std::int64_t> optional_i64(const char* name) const;
  double f64(const char* name) const;
  std::optional<double> optional_f64(const char* name) const;
  std::string text(const char* name) const;
  std::optional<std::string> optional_text(const char* name) const;

 private:
  SQLite::Column column(const char* name) const;
  SQLite::Statement& statement_;
};

}  // namespace zazava::sqlite
