#include "desktop/sqlite/column_reader.h"

#include <sqlite3.h>

#include <fmt/format.h>

#include "common/text/unicode_text.h"

namespace zazava::sqlite {
namespace {

const char* type_name(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "INTEGER";
    case SQLITE_FLOAT:
      return "REAL";
    case SQLITE_BLOB:
      return "BLOB";
    case SQLITE_NULL:
      return "NULL";
    default:
      return "TEXT";
  }
}

[[noreturn]] void mismatch(const char* name, int found, const char* expected) {
  if (found == SQLITE_NULL) {
    throw ColumnDecodeError(fmt::format("unexpected null; column `{}`", name));
  }
  throw ColumnDecodeError(fmt::format("mismatched types; column `{}` holds {}, expected {}", name,
                                      type_name(found), expected));
}

}  // namespace

SQLite::Column ColumnReader::column(const char* name) const {
  return statement_.getColumn(name);
}

std::int64_t ColumnReader::i64(const char* name) const {
  const SQLite::Column value = column(name);
  if (value.getType() != SQLITE_INTEGER) mismatch(name, value.getType(), "INTEGER");
  return value.getInt64();
}

std::optional<std::int64_t> ColumnReader::optional_i64(const char* name) const {
  if (column(name).isNull()) return std::nullopt;
  return i64(name);
}

double ColumnReader::f64(const char* name) const {
  const SQLite::Column value = column(name);
  if (value.getType() != SQLITE_FLOAT && value.getType() != SQLITE_INTEGER) {
    mismatch(name, value.getType(), "REAL");
  }
  return value.getDouble();
}

std::optional<double> ColumnReader::optional_f64(const char* name) const {
  if (column(name).isNull()) return std::nullopt;
  return f64(name);
}

std::string ColumnReader::text(const char* name) const {
  const SQLite::Column value = column(name);
  if (value.getType() != SQLITE_TEXT) mismatch(name, value.getType(), "TEXT");
  std::string out(static_cast<const char*>(value.getBlob()),
                  static_cast<std::size_t>(value.getBytes()));
  if (!text::is_valid_utf8(out)) {
    throw ColumnDecodeError(fmt::format("column `{}` is not valid UTF-8", name));
  }
  return out;
}

std::optional<std::string> ColumnReader::optional_text(const char* name) const {
  if (column(name).isNull()) return std::nullopt;
  return text(name);
}

}  // namespace zazava::sqlite
